-- Hand-written numbers are unique: a new note checks that its number is still free.
-- "if not exists": several processes may open a database of version 1 at the same moment.
CREATE INDEX IF NOT EXISTS ix_tsellout_fhandworkno ON tsellout (rtrim(fHandWorkNO));
