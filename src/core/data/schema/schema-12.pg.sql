-- The product lists by type match the type code as a prefix: an index on the code, under the name
-- the embedded database gives its own (the schema check looks for every index by name).
CREATE INDEX ix_tproduct_ftypecode_nocase ON tproduct (fTypeCode);
-- The part picker and the searches read products in the order of their code (nulls first, as
-- the lists order them), the key last.
CREATE INDEX ix_tproduct_fcode_order ON tproduct (fCode ASC NULLS FIRST, fID ASC NULLS FIRST);
