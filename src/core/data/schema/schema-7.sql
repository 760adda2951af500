-- Codes compare trimmed and without regard to ASCII letter case, as the original database
-- compared text: lookups and duplicate checks test upper(trim(fCode)) = ?, and each code column
-- gets an index on that very expression. Stored codes are left as they are.
CREATE INDEX IF NOT EXISTS ix_tproduct_fcode_key ON tproduct (upper(trim(fCode)));
CREATE INDEX IF NOT EXISTS ix_tcustomer_fcode_key ON tcustomer (upper(trim(fCode)));
CREATE INDEX IF NOT EXISTS ix_tarea_fcode_key ON tArea (upper(trim(fCode)));
CREATE INDEX IF NOT EXISTS ix_tproducttype_fcode_key ON tProductType (upper(trim(fCode)));
CREATE INDEX IF NOT EXISTS ix_tuser_fcode_key ON tuser (upper(trim(fcode)));
