-- The system parameters hold what the program does: a database whose parameter rows are missing or
-- empty gets them, with the values that describe today's behaviour (the eight "显示…" boxes ticked,
-- each list at the entry the program follows, the line limit of the company record). A row a user
-- set is left as it is. An empty schema (the target of a move to a server) gets none: it has no company
-- record, and the rows come over with the database moved into it.

INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 100, '系统参数', '0', '开单时允许手工输入单价', 'False', '100'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许手工输入单价');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许手工输入单价'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 101, '系统参数', '0', '开单时允许手工修改送货单金额 ', 'False', '101'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许手工修改送货单金额');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许手工修改送货单金额'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 102, '系统参数', '0', '开单时允许手工修改送货单重量', 'False', '102'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许手工修改送货单重量');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许手工修改送货单重量'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 103, '系统参数', '0', '开单时允许手工输入单位', 'False', '103'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许手工输入单位');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许手工输入单位'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 104, '系统参数', '0', '开单时允许不输入单价', 'False', '104'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许不输入单价');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许不输入单价'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 105, '系统参数', '0', '开单时允许不输入数量', 'False', '105'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许不输入数量');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许不输入数量'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 106, '系统参数', '0', '开单时允许不输入产品名称', 'False', '106'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许不输入产品名称');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时允许不输入产品名称'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 107, '系统参数', '0', '开单时自动更新客户资料', 'False', '107'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时自动更新客户资料');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='开单时自动更新客户资料'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 108, '系统参数', '0', '签单时需要输入签收人姓名', 'False', '108'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='签单时需要输入签收人姓名');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='签单时需要输入签收人姓名'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 109, '系统参数', '0', '允许批量删除送货单(慎用)!', 'False', '109'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='允许批量删除送货单(慎用)!');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='允许批量删除送货单(慎用)!'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 110, '系统参数', '0', '仅按产品编号与名称识别产品', 'False', '110'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='仅按产品编号与名称识别产品');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='仅按产品编号与名称识别产品'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 111, '系统参数', '0', '单据打印后不允许修改', 'False', '111'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='单据打印后不允许修改');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='单据打印后不允许修改'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 112, '系统参数', '0', '送货单中备注读取产品基础资料中的备注', 'False', '112'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='送货单中备注读取产品基础资料中的备注');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='送货单中备注读取产品基础资料中的备注'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 113, '系统参数', '0', '送货单中单重读取产品基础资料中的单重', 'False', '113'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='送货单中单重读取产品基础资料中的单重');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='送货单中单重读取产品基础资料中的单重'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 114, '系统参数', '0', '送货单中颜色读取产品基础资料中的颜色 ', 'False', '114'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='送货单中颜色读取产品基础资料中的颜色');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='送货单中颜色读取产品基础资料中的颜色'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 115, '系统参数', '0', '默认列表中不显示已过帐单据', 'False', '115'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='默认列表中不显示已过帐单据');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='默认列表中不显示已过帐单据'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 116, '系统参数', '0', '默认列表中不显示已回签单据', 'False', '116'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='默认列表中不显示已回签单据');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='默认列表中不显示已回签单据'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 117, '系统参数', '0', '默认列表中不显示已打印单据', 'False', '117'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='默认列表中不显示已打印单据');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='默认列表中不显示已打印单据'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 118, '系统参数', '0', '默认列表中仅显示当月单据', 'False', '118'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='默认列表中仅显示当月单据');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='默认列表中仅显示当月单据'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 119, '系统参数', '0', '启用客户编号检索功能', 'False', '119'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用客户编号检索功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用客户编号检索功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 120, '系统参数', '0', '启用产品编号检索功能', 'False', '120'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用产品编号检索功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用产品编号检索功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 121, '系统参数', '0', '启用颜色检索功能', 'False', '121'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用颜色检索功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用颜色检索功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 122, '系统参数', '0', '启用备注六检索功能', 'False', '122'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用备注六检索功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用备注六检索功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 123, '系统参数', '0', '启用客户名称检索功能', 'False', '123'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用客户名称检索功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用客户名称检索功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 124, '系统参数', '0', '启用产品名称检索功能', 'False', '124'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用产品名称检索功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用产品名称检索功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 125, '系统参数', '0', '启用规格检索功能', 'False', '125'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用规格检索功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用规格检索功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 126, '系统参数', '0', '启用单位检索功能', 'False', '126'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用单位检索功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启用单位检索功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 127, '系统参数', '0', '显示合同号码', 'True', '127'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示合同号码');
UPDATE trefcode SET mid_value='True' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示合同号码'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 128, '系统参数', '0', '显示物流公司', 'True', '128'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示物流公司');
UPDATE trefcode SET mid_value='True' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示物流公司'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 129, '系统参数', '0', '显示付款方式', 'True', '129'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示付款方式');
UPDATE trefcode SET mid_value='True' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示付款方式'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 130, '系统参数', '0', '显示送货车号', 'True', '130'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示送货车号');
UPDATE trefcode SET mid_value='True' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示送货车号'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 131, '系统参数', '0', '显示送货方式', 'True', '131'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示送货方式');
UPDATE trefcode SET mid_value='True' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示送货方式'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 132, '系统参数', '0', '显示物流单号', 'True', '132'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示物流单号');
UPDATE trefcode SET mid_value='True' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示物流单号'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 133, '系统参数', '0', '显示运费', 'True', '133'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示运费');
UPDATE trefcode SET mid_value='True' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示运费'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 134, '系统参数', '0', '显示业务员', 'True', '134'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示业务员');
UPDATE trefcode SET mid_value='True' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='显示业务员'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 135, '系统参数', '0', '启动记忆送货车号功能(开单时自动保存新的送货车号)', 'False', '135'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆送货车号功能(开单时自动保存新的送货车号)');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆送货车号功能(开单时自动保存新的送货车号)'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 136, '系统参数', '0', '启动记忆业务员功能(开单时自动保存新的业务员)', 'False', '136'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆业务员功能(开单时自动保存新的业务员)');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆业务员功能(开单时自动保存新的业务员)'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 137, '系统参数', '0', '启动记忆产品功能(开单时自动保存新的产品)', 'False', '137'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆产品功能(开单时自动保存新的产品)');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆产品功能(开单时自动保存新的产品)'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 138, '系统参数', '0', '启动记忆客户功能(开单时自动保存新的客户)', 'False', '138'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆客户功能(开单时自动保存新的客户)');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆客户功能(开单时自动保存新的客户)'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 139, '系统参数', '0', '启动记忆颜色功能(开单时自动保存新的颜色)', 'False', '139'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆颜色功能(开单时自动保存新的颜色)');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆颜色功能(开单时自动保存新的颜色)'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 140, '系统参数', '0', '启动记忆付款方式功能(开单时自动保存新的付款方式)', 'False', '140'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆付款方式功能(开单时自动保存新的付款方式)');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆付款方式功能(开单时自动保存新的付款方式)'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 141, '系统参数', '0', '启动记忆前单位功能(开单时自动保存新的单位)', 'False', '141'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆前单位功能(开单时自动保存新的单位)');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆前单位功能(开单时自动保存新的单位)'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 142, '系统参数', '0', '启动记忆备注六功能(开单时自动保存新的备注六)', 'False', '142'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆备注六功能(开单时自动保存新的备注六)');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='启动记忆备注六功能(开单时自动保存新的备注六)'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 143, '系统参数', '0', '使用客户名称自动匹配功能', 'False', '143'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='使用客户名称自动匹配功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='使用客户名称自动匹配功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 144, '系统参数', '0', '使用产品名称自动匹配功能', 'False', '144'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='使用产品名称自动匹配功能');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='使用产品名称自动匹配功能'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 145, '系统参数', '0', '打印单据时弹出打印机选择窗口', 'False', '145'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='打印单据时弹出打印机选择窗口');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='打印单据时弹出打印机选择窗口'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 146, '系统参数', '0', '打印单据时自动指定打印机', 'False', ''
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='打印单据时自动指定打印机');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='打印单据时自动指定打印机'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 147, '系统参数', '0', '送货单不显示单价与金额', 'False', '147'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='送货单不显示单价与金额');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='送货单不显示单价与金额'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) SELECT 148, '系统参数', '0', '对帐单不显示单价与金额', 'False', '148'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='对帐单不显示单价与金额');
UPDATE trefcode SET mid_value='False' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='0' AND rtrim(low_value)='对帐单不显示单价与金额'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 149, '系统参数', '1', '产品单价默认', '自动跳出客户上次单价'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='产品单价默认');
UPDATE trefcode SET mid_value='自动跳出客户上次单价' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='产品单价默认'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 150, '系统参数', '1', '业务员来源', '不跳出业务员'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='业务员来源');
UPDATE trefcode SET mid_value='不跳出业务员' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='业务员来源'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 151, '系统参数', '1', '送货单总备注', '不跳出备注'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='送货单总备注');
UPDATE trefcode SET mid_value='不跳出备注' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='送货单总备注'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 152, '系统参数', '1', '数量计算方式', '不进行自动计算'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='数量计算方式');
UPDATE trefcode SET mid_value='不进行自动计算' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='数量计算方式'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 153, '系统参数', '1', '重量计算方式', '不进行自动计算'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='重量计算方式');
UPDATE trefcode SET mid_value='不进行自动计算' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='重量计算方式'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 154, '系统参数', '1', '金额计算方式', '不进行自动计算'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='金额计算方式');
UPDATE trefcode SET mid_value='不进行自动计算' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='金额计算方式'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 155, '系统参数', '1', '利润计算提取', '从基础资料中提取成本价'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='利润计算提取');
UPDATE trefcode SET mid_value='从基础资料中提取成本价' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='利润计算提取'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 156, '系统参数', '1', '默认光标位置', '数量'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='默认光标位置');
UPDATE trefcode SET mid_value='数量' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='默认光标位置'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 157, '系统参数', '1', '打开软件后', '无操作'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='打开软件后');
UPDATE trefcode SET mid_value='无操作' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='打开软件后'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 158, '系统参数', '1', '送货单保存后', '提示打印单据'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='送货单保存后');
UPDATE trefcode SET mid_value='提示打印单据' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='送货单保存后'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 159, '系统参数', '1', '产品显示范围', '全部客户产品'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='产品显示范围');
UPDATE trefcode SET mid_value='全部客户产品' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='产品显示范围'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 160, '系统参数', '1', '送货车号来源', '不跳出送货车号'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='送货车号来源');
UPDATE trefcode SET mid_value='不跳出送货车号' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='1' AND rtrim(low_value)='送货车号来源'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 161, '系统参数', '2', '送货单只可输入', coalesce((SELECT '' || frows FROM tCompanyInfo ORDER BY id LIMIT 1), '50')
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='送货单只可输入');
UPDATE trefcode SET mid_value=coalesce((SELECT '' || frows FROM tCompanyInfo ORDER BY id LIMIT 1), '50') WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='送货单只可输入'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, low_value) SELECT 162, '系统参数', '行'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND parent_id IS NULL AND coalesce(rtrim(low_value), '')='行');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 163, '系统参数', '2', '送货单日期增加', '0'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='送货单日期增加');
UPDATE trefcode SET mid_value='0' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='送货单日期增加'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, low_value) SELECT 164, '系统参数', '天'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND parent_id IS NULL AND coalesce(rtrim(low_value), '')='天');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 165, '系统参数', '2', '开单时默认数量', '0'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='开单时默认数量');
UPDATE trefcode SET mid_value='0' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='开单时默认数量'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 166, '系统参数', '2', '送货单默认显示', '30'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='送货单默认显示');
UPDATE trefcode SET mid_value='30' WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='送货单默认显示'
    AND (mid_value IS NULL OR rtrim(mid_value)='');
INSERT INTO trefcode (id, domain_no, low_value) SELECT 167, '系统参数', '天以内的单'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND parent_id IS NULL AND coalesce(rtrim(low_value), '')='天以内的单');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 168, '系统参数', '2', '开单时默认合同号码', ''
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='开单时默认合同号码');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 169, '系统参数', '2', '开单时默认送货车号', ''
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='开单时默认送货车号');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 170, '系统参数', '2', '开单时默认业务员', ''
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='开单时默认业务员');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 171, '系统参数', '2', '开单时默认付款方式', ''
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='开单时默认付款方式');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 172, '系统参数', '2', '开单时默认物流公司', ''
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='开单时默认物流公司');
INSERT INTO trefcode (id, domain_no, parent_id, low_value, mid_value) SELECT 173, '系统参数', '2', '开单时默认单位', ''
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='2' AND rtrim(low_value)='开单时默认单位');
INSERT INTO trefcode (id, domain_no, parent_id, low_value) SELECT 174, '系统参数', '5', '在此可以输入送货单的颜色联的标注如:'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='5' AND rtrim(low_value)='在此可以输入送货单的颜色联的标注如:');
INSERT INTO trefcode (id, domain_no, parent_id, low_value) SELECT 175, '系统参数', '3', '在此可以输入送货单的备注如:'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='3' AND rtrim(low_value)='在此可以输入送货单的备注如:');
INSERT INTO trefcode (id, domain_no, parent_id, low_value) SELECT 176, '系统参数', '4', '在此可以输入对帐单的备注如:'
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND rtrim(parent_id)='4' AND rtrim(low_value)='在此可以输入对帐单的备注如:');
INSERT INTO trefcode (id, domain_no, low_value) SELECT 177, '系统参数', ''
    WHERE EXISTS (SELECT 1 FROM tCompanyInfo) AND NOT EXISTS (SELECT 1 FROM trefcode WHERE rtrim(domain_no)='系统参数' AND parent_id IS NULL AND coalesce(rtrim(low_value), '')='');
