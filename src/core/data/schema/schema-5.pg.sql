-- Prices and quantities keep four places; amounts stay rounded to cents. The line view
-- reads the columns, so it is made again around the change.
-- A template made by the template window names no bill kind: the column gives it the delivery
-- note's (the only bill), so that one set as default is what the note's print uses.

DROP VIEW view_cpfh_mx;
ALTER TABLE tselloutsub ALTER COLUMN fQty TYPE NUMERIC(12,4);
ALTER TABLE tselloutsub ALTER COLUMN fUnitPrice TYPE NUMERIC(12,4);
ALTER TABLE tproduct_customprice ALTER COLUMN funitprice TYPE NUMERIC(18,4);
ALTER TABLE treportfile ALTER COLUMN fSign SET DEFAULT '送货单';
UPDATE treportfile SET fSign = '送货单' WHERE fSign IS NULL OR rtrim(fSign) = '';

CREATE VIEW view_cpfh_mx AS
    SELECT
        h.fID, h.id, h.fNO, h.fHandWorkNO, h.fSOID, h.fCustomerID, h.fkhbh, h.fkhmc,
        h.flxr, h.flxdh, h.flxdz, h.fPaySum, h.fRemain, h.fOutType, h.fOutDepot, h.fSellDep,
        h.fDate, h.fMaker, h.fSubmitFlag, h.fSubmitDate, h.fSubmitUser, h.fCancelFlag,
        h.fCancelDate, h.fCancelUser, h.fCancelNO, h.fBeCancel, h.fFinishFlag, h.fFinishDate,
        h.fFinishUser, h.fShipper, h.fseller, h.fsellercode, h.fShch, h.fwlgs, h.fwldh,
        h.fwlfy, h.fddh, h.fRemarks, h.fisprint, h.fisback, h.Fstate, h.FcostMoney,
        h.FfreightMoney, h.FdiscountRate, h.FdiscountMoney, h.Ftaxmoney, h.Fcurrentmoney,
        h.fbalancemoney, h.famountmoney, h.fpaymode, h.Fsendtype, h.fpostingflag,
        h.fpostinguser, h.fpostingdate, h.FCHECK1,
        s.id AS sub_id, s.fID AS sub_fID, s.fResID, s.fcode, s.FNAME, s.FSPEC, s.FCOLOR,
        s.FUNITS, s.fQty, s.fUnitPrice, s.fMoney, s.fPrePrice, s.fSOQty,
        s.fddh AS sub_fddh, s.fnotes
    FROM tsellout h
    JOIN tselloutsub s ON s.fID = h.fID;
