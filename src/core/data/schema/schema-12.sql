-- The product lists by type match the type code as a prefix (like, without regard to case): an
-- index in that collation lets the list and its count seek to the type's products.
CREATE INDEX ix_tproduct_ftypecode_nocase ON tproduct (fTypeCode COLLATE NOCASE);
-- The part picker and the searches read products in the order of their code.
CREATE INDEX ix_tproduct_fcode_order ON tproduct (fCode);
