#pragma once

#include "forms/tbaseform.h"

#include "data/progress.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace shd {

class Dataset;
class ReportFileTemplate;
class ReportFilterPanel;
class ResultSet;

/// The delivery-note list (送货单列表): notes found by customer, order number, salesman,
/// vehicle, logistics company, payment mode and a range of days, narrowed by state or delivery
/// type with the category tree, the lines of the note under the cursor below, printing through
/// report/shdlb.rmf what the list shows, and a page of the notes still waiting for their signed
/// receipt by age. Reads notes and never changes them; the rows are a read-only result read
/// page by page.
class Tfrm_shdlb : public Tbaseform
{
    Q_OBJECT
public:
    explicit Tfrm_shdlb(QWidget *parent = nullptr);

    QDateEdit *dtpStart;
    QDateEdit *dtpEnd;
    QComboBox *cbxCustomer;
    QComboBox *cbxSeller;
    QComboBox *cbxShch;
    QLineEdit *edtDdh;
    QComboBox *cbxWlgs;
    QComboBox *cbxPayMode;
    QTreeWidget *tvCategory;
    QTabWidget *pgcPages;
    DataGrid *grdLines;
    ResultSet *QNotes; ///< the note list (dxDBGrid1)
    ResultSet *QLines; ///< the lines of the current note
    ReportFileTemplate *report;

    // The page of notes waiting for their receipt.
    QComboBox *cbxAgeBy;
    DataGrid *grdAgeing;
    ResultSet *QAgeing;

    /// Writes the list as it is shown (category and sort included) with the export's columns.
    bool exportTo(const QString &path, QString *error = nullptr, const Progress &progress = {});
    /// Clicks the tree node with this text (all of 所有送货单 when none has it).
    void clickCategory(const QString &nodeText);
    /// Reads the waiting notes again, grouped as cbxAgeBy says.
    void refreshAgeing();

public Q_SLOTS:
    void ToolButton6Click(); ///< "查询"
    void ToolButton4Click() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openChoices();
    void categoryClicked(QTreeWidgetItem *item);
    void readLines();

    ReportFilterPanel *m_panel;
    Dataset *m_customers;
    Dataset *m_sellers;
    Dataset *m_vehicles;
    Dataset *m_logistics;
    Dataset *m_payModes;
    QString m_linesKey; ///< the note whose lines QLines holds
    bool m_linesRead = false;
    bool m_shown = false;
};

} // namespace shd
