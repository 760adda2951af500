-- shd delivered content, applied once right after the baseline schema when a database is
-- created. The password of operator 001 is left empty here: the program stores the hash of the
-- empty password right after this script runs.
-- Every statement ends with a semicolon at the end of its last line (the loader splits there).

-- The company record. fXstag prefixes every note number, frows caps the lines of a note.
INSERT INTO tCompanyInfo (id, fAccountID, fNatureMoney, fDefaultPrice, fversion, fWhich,
    fCompanyName, fEnglishName, fCompanyType, fAddress, fTel, fPostCode, fLawMan, fTaxAccout,
    fBank, fBankAccount, fHomePage, fTaxAddRate, fTaxRate, fStatus, frows, fsldot, fdjdot,
    fjedot, fXstag, ffax, fsjxs, fEnglishAdd, fMobile, fShortName, fEmail)
VALUES (1, 1, '人民币', 0, '2.1', '标准版',
    '示例商贸有限公司', 'Example Trading Co., Ltd.', '有限责任公司', '示例市示例路1号', '010-12345678', '100000', '张三', '',
    '', '', '', 0, 0, 0, 50, 2, 2,
    2, 'SH', '010-12345679', 0, '', '', '示例商贸', '');

-- Bill kind 2 is the delivery note. Both counters start at 0, no numbering done yet.
INSERT INTO tbilltype (fID, fcode, foutnumber, finnumber, fdate) VALUES (2, '送货单', 0, 0, NULL);

-- The first operator.
INSERT INTO tuser (fcode, fname, fpwd) VALUES ('001', 'admin', '');

-- Function catalogue: one group per top-level menu (explicit IDs, so the entries can name
-- their parent), then one row per main-menu entry in menu order. OBJECTCAPTION must equal
-- the menu caption exactly: rights are matched on it.
INSERT INTO TMENUOBJECT (ID, PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES (1, '0', '系统管理(&S)', 'N_xtgl', 1);
INSERT INTO TMENUOBJECT (ID, PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES (2, '0', '基础信息(&B)', 'N_jcxx', 2);
INSERT INTO TMENUOBJECT (ID, PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES (3, '0', '业务管理(&J)', 'N_ywgl', 3);
INSERT INTO TMENUOBJECT (ID, PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES (4, '0', '报表管理[R]', 'N_bbgl', 4);
INSERT INTO TMENUOBJECT (ID, PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES (5, '0', '帮助(&H)', 'N_bz', 5);

INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '系统参数设置', 'N_xtcs', 1);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '备份数据库', 'N_bfsjk', 2);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '恢复数据库', 'N_hfsjk', 3);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '初始化数据库', 'N_cshsjk', 4);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '操作员管理及授权', 'N_czygl', 5);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '修改操作员密码', 'N_xgmm', 6);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '更换操作员', 'N_ghczy', 7);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '数据库更新', 'N_sjkgx', 8);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '数据库压缩与修复', 'N_sjkys', 9);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '系统日志', 'N_xtrz', 10);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('1', '退出系统', 'N_tcxt', 11);

INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '企业信息', 'N_qyxx', 1);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '产品类别', 'N_cplb', 2);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '产品资料', 'N_cpzl', 3);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '计量单位', 'N_jldw', 4);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '区域资料', 'N_qyzl', 5);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '客户资料', 'N_khzl', 6);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '客户报价', 'N_khbj', 7);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '送货车号', 'N_shch', 8);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '物流公司', 'N_wlgs', 9);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '付款方式', 'N_fkfs', 10);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('2', '业务员资料', 'N_ywyzl', 11);

INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('3', '送货单', 'N_shd', 1);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('3', '送货单列表', 'N_shdlb', 2);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('3', '回单扫描', 'N_hdsm', 3);

INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '送货明细表', 'N_shmxb', 1);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '客户对帐单', 'N_khdzd', 2);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '客户对帐单2', 'N_khdzd2', 3);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '汇总表(按货品)', 'N_hzb_cpmc', 4);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '汇总表(按客户)', 'N_hzb_khmc', 5);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '汇总表(按业务员)', 'N_hzb_ywymc', 6);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '汇总表(按送货车号)', 'N_hzb_shchmc', 7);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '年度汇总(按货品)', 'N_ndhz_cpmc', 8);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '年度汇总(按客户)', 'N_ndhz_khmc', 9);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('4', '年度汇总(按业务员)', 'N_ndhz_ywymc', 10);

INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('5', '帮助主题', 'N_bzzt', 1);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('5', '技术支持', 'N_jszc', 2);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('5', '升级更新', 'N_sjgx', 3);
INSERT INTO TMENUOBJECT (PARENT_ID, OBJECTCAPTION, objectname, TAG) VALUES ('5', '关于本系统', 'N_gybxt', 4);

-- Operator 001 holds every function and every group.

INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '系统管理(&S)', 'N_xtgl');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '系统参数设置', 'N_xtcs');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '备份数据库', 'N_bfsjk');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '恢复数据库', 'N_hfsjk');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '初始化数据库', 'N_cshsjk');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '操作员管理及授权', 'N_czygl');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '修改操作员密码', 'N_xgmm');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '更换操作员', 'N_ghczy');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '数据库更新', 'N_sjkgx');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '数据库压缩与修复', 'N_sjkys');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '系统日志', 'N_xtrz');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '退出系统', 'N_tcxt');

INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '基础信息(&B)', 'N_jcxx');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '企业信息', 'N_qyxx');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '产品类别', 'N_cplb');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '产品资料', 'N_cpzl');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '计量单位', 'N_jldw');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '区域资料', 'N_qyzl');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '客户资料', 'N_khzl');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '客户报价', 'N_khbj');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '送货车号', 'N_shch');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '物流公司', 'N_wlgs');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '付款方式', 'N_fkfs');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '业务员资料', 'N_ywyzl');

INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '业务管理(&J)', 'N_ywgl');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '送货单', 'N_shd');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '送货单列表', 'N_shdlb');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '回单扫描', 'N_hdsm');

INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '报表管理[R]', 'N_bbgl');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '送货明细表', 'N_shmxb');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '客户对帐单', 'N_khdzd');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '客户对帐单2', 'N_khdzd2');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '汇总表(按货品)', 'N_hzb_cpmc');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '汇总表(按客户)', 'N_hzb_khmc');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '汇总表(按业务员)', 'N_hzb_ywymc');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '汇总表(按送货车号)', 'N_hzb_shchmc');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '年度汇总(按货品)', 'N_ndhz_cpmc');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '年度汇总(按客户)', 'N_ndhz_khmc');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '年度汇总(按业务员)', 'N_ndhz_ywymc');

INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '帮助(&H)', 'N_bz');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '帮助主题', 'N_bzzt');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '技术支持', 'N_jszc');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '升级更新', 'N_sjgx');
INSERT INTO tuseraction (fuserid, ffunctionname, fobjectname) VALUES ('001', '关于本系统', 'N_gybxt');

-- Tree roots: products and customers created by the delivery-note editor refer to id 1 / code 001.
INSERT INTO tProductType (fID, fParentID, fCode, fName, fParentCode) VALUES (1, 0, '001', '默认类别', '');
INSERT INTO tArea (fID, fParentID, fCode, fName, fParentCode) VALUES (1, 0, '001', '默认区域', '');

-- Units of measure.
INSERT INTO tUnits (fName) VALUES ('个');
INSERT INTO tUnits (fName) VALUES ('件');
INSERT INTO tUnits (fName) VALUES ('箱');
INSERT INTO tUnits (fName) VALUES ('台');
INSERT INTO tUnits (fName) VALUES ('千克');
INSERT INTO tUnits (fName) VALUES ('米');

-- Reference lists. List rows leave id empty and are ordered by tag.
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('送货方式', '公司配送', 1);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('送货方式', '第三方物流配送', 2);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('送货方式', '客户自提', 3);

INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '红色', 1);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '黄色', 2);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '蓝色', 3);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '绿色', 4);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '白色', 5);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '黑色', 6);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '灰色', 7);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '橙色', 8);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '紫色', 9);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('颜色', '棕色', 10);

INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('付款方式', '现金', 1);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('付款方式', '月结', 2);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('付款方式', '转账', 3);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('付款方式', '支票', 4);
INSERT INTO trefcode (domain_no, low_value, tag) VALUES ('付款方式', '货到付款', 5);
