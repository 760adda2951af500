-- The delivery-note list narrows a range of days by state or delivery type (its category
-- tree), and the ageing of the notes waiting for their receipt reads every note in state
-- 已打印: each of these conditions gets an index with the day as its second column. The range
-- of days alone uses ix_tsellout_fdate.
CREATE INDEX IF NOT EXISTS ix_tsellout_state_date ON tsellout (rtrim(Fstate), substr(fDate, 1, 10));
CREATE INDEX IF NOT EXISTS ix_tsellout_sendtype_date ON tsellout (rtrim(Fsendtype), substr(fDate, 1, 10));
-- 回单扫描 lists the sign-backs of one operator on one day.
CREATE INDEX IF NOT EXISTS ix_tsellout_posting ON tsellout (rtrim(fpostinguser), substr(fpostingdate, 1, 10));
