/*
 * Salesman dialog whose mode is fixed at construction. In add mode each save posts a new row
 * through SellerQuery::addSeller and then empties the boxes. In edit mode the dataset's current
 * row is loaded into the boxes, the code is locked, and saving writes the boxes back with edit,
 * setValue and post. The two save buttons sit at the same place and only the one for the mode is
 * visible. An event filter on the three boxes turns a plain Enter into a move to the next box.
 */
#include "tbmszeditform.h"

#include "forms/prompter.h"

#include "data/dataset.h"
#include "masterdata/sellerquery.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace shd {

Tbmszeditform::Tbmszeditform(Dataset *sellers, Mode mode, QWidget *parent)
    : Tbaseeditform(parent)
    , m_sellers(sellers)
    , m_mode(mode)
{
    setObjectName(u"bmszeditform"_s);
    setWindowTitle(u"业务员设置"_s);
    setFixedSize(561, 277);
    lblTitle->setText(u"业务员设置"_s);

    edtCode = new QLineEdit(RzGroupBox1);
    edtCode->setObjectName(u"edtCode"_s);
    edtName = new QLineEdit(RzGroupBox1);
    edtName->setObjectName(u"edtName"_s);
    memNotes = new QPlainTextEdit(RzGroupBox1);
    memNotes->setObjectName(u"memNotes"_s);
    memNotes->setTabChangesFocus(true);
    auto *g = new QGridLayout(RzGroupBox1);
    g->addWidget(new QLabel(u"编   号："_s, RzGroupBox1), 0, 0);
    g->addWidget(edtCode, 0, 1);
    g->addWidget(new QLabel(u"名     称："_s, RzGroupBox1), 1, 0);
    g->addWidget(edtName, 1, 1);
    auto *lblNotes = new QLabel(u"备        注："_s, RzGroupBox1);
    lblNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    g->addWidget(lblNotes, 2, 0);
    g->addWidget(memNotes, 2, 1);
    g->setColumnStretch(1, 1);
    // Each box gets this dialog as event filter, so eventFilter sees its key presses before the
    // box does.
    for (QWidget *w : {static_cast<QWidget *>(edtCode), static_cast<QWidget *>(edtName),
                       static_cast<QWidget *>(memNotes)})
        w->installEventFilter(this);

    // Two buttons at the same place: the one of the mode is shown.
    btnAddSave = SpeedButton1;
    // The edit-mode button copies SpeedButton1's text, icon and style so the two look the same.
    btnEditSave = new QToolButton(this);
    btnEditSave->setObjectName(u"btnEditSave"_s);
    btnEditSave->setText(SpeedButton1->text());
    btnEditSave->setIcon(SpeedButton1->icon());
    btnEditSave->setToolButtonStyle(SpeedButton1->toolButtonStyle());
    btnEditSave->setAutoRaise(true);
    btnEditSave->setFocusPolicy(Qt::NoFocus);
    btnEditSave->setMinimumWidth(80);
    // Item 2 of SpeedButton1's parent layout is taken as the button row; inserting at
    // SpeedButton1's index puts the new button just before it, and if the cast fails the button is
    // left out of any layout.
    if (auto *buttons = qobject_cast<QBoxLayout *>(SpeedButton1->parentWidget()->layout()->itemAt(2)->layout()))
        buttons->insertWidget(buttons->indexOf(SpeedButton1), btnEditSave);
    btnAddSave->setVisible(mode == AddMode);
    btnEditSave->setVisible(mode == EditMode);
    connect(btnAddSave, &QToolButton::clicked, this, &Tbmszeditform::btnAddSaveClick);
    connect(btnEditSave, &QToolButton::clicked, this, &Tbmszeditform::btnEditSaveClick);

    // The boxes are filled only when there is a current row; edit mode without one starts blank,
    // and its save button then does nothing.
    if (mode == EditMode && m_sellers && m_sellers->currentRow() >= 0) {
        edtCode->setText(m_sellers->text(u"fcode"_s));
        edtName->setText(m_sellers->text(u"fname"_s));
        memNotes->setPlainText(m_sellers->text(u"fnotes"_s));
        // The code box is locked, but btnEditSaveClick still writes its trimmed text back into
        // fcode.
        edtCode->setEnabled(false);
        edtName->setFocus();
    } else {
        edtCode->setFocus();
    }
}

void Tbmszeditform::btnAddSaveClick()
{
    // The name is required; whichever button answers the box, focus returns to the name.
    if (edtName->text().trimmed().isEmpty()) {
        Prompter::instance().ask(this, u"名称不能为空，请名称。"_s, u"提示"_s, Prompter::Information,
                                 Prompter::Ok | Prompter::Cancel, Prompter::Ok);
        edtName->setFocus();
        return;
    }
    DbError error;
    // On failure the boxes keep what was typed, so the user can correct it and save again.
    if (!SellerQuery::addSeller(*m_sellers, edtCode->text(), edtName->text(), memNotes->toPlainText(), &error)) {
        Prompter::error(u"存盘失败!"_s + error.text(), this);
        return;
    }
    // After a successful add the boxes are emptied for the next salesman and the dialog stays
    // open.
    edtCode->clear();
    edtName->clear();
    memNotes->clear();
    edtCode->setFocus();
}

void Tbmszeditform::btnEditSaveClick()
{
    if (!m_sellers || m_sellers->currentRow() < 0)
        return;
    // The list window has usually begun the edit already; if edit() fails nothing is written.
    if (!m_sellers->isEditing() && !m_sellers->edit())
        return;
    m_sellers->setValue(u"fcode"_s, edtCode->text().trimmed());
    m_sellers->setValue(u"fname"_s, edtName->text().trimmed());
    m_sellers->setValue(u"fnotes"_s, memNotes->toPlainText().trimmed());
    if (!m_sellers->post())
        Prompter::error(u"存盘失败!"_s + m_sellers->lastError().text(), this);
}

bool Tbmszeditform::eventFilter(QObject *watched, QEvent *event)
{
    // Enter, in any box including the notes, moves on instead of pressing a button or
    // starting a new line.
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Only a plain Enter is taken; Enter with any modifier goes on to the box's own handling.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            focusNextChild();
            // Returning true consumes the key, so a line edit does not report returnPressed and
            // the notes box gets no new line.
            return true;
        }
    }
    return Tbaseeditform::eventFilter(watched, event);
}

} // namespace shd
