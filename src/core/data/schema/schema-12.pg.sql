-- The part picker and the searches read products in the order of their code (nulls first, as
-- the lists order them), the key last.
CREATE INDEX ix_tproduct_fcode_order ON tproduct (fCode ASC NULLS FIRST, fID ASC NULLS FIRST);
