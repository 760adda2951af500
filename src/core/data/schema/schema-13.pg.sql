-- A list of lines far from its start finds its page by reading only the order's columns: the
-- index on the note's lines holds the line's id beside the note's (as the embedded engine's
-- does with its row id), so the lines of the notes a list selects are read from the index
-- alone. Same name, so the index is found as before.
DROP INDEX ix_tselloutsub_fid;
CREATE INDEX ix_tselloutsub_fid ON tselloutsub (fID, id);
