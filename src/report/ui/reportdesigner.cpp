/*
 * Hosts the report designer as a modal dialog: a toolbar above a splitter that holds the field
 * list, the design canvas in a scroll area, and the property panel. The canvas and the panel share
 * one QUndoStack over the template held in m_layout. The stack's clean state counts as unmodified
 * and drives both the asterisk in the window title and the save prompt on closing. Saving and
 * preview go through handlers set from outside, and their actions are enabled only while a handler
 * is set. Canvas selection decides what the panel shows: the selected objects, else the selected
 * band, else the page.
 */
#include "reportdesigner.h"

#include "designcanvas.h"
#include "expressioneditor.h"
#include "propertycommand.h"
#include "propertypanel.h"

#include "forms/prompter.h"
#include "report/reportband.h"
#include "report/reportobject.h"
#include "report/reporttemplate.h"
#include "report/templatexml.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd::report {

ReportDesigner::ReportDesigner(QWidget *parent)
    : QDialog(parent)
    , m_layout(std::make_unique<ReportTemplate>())
    , m_undo(new QUndoStack(this))
{
    setObjectName(u"ReportDesigner"_s);
    setWindowTitle(tr("报表设计"));
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1180, 760);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QToolBar(this);
    bar->setObjectName(u"designerToolBar"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    // Canvas and panel get the same stack, so a step taken in either is undone from one history.
    m_canvas = new DesignCanvas(m_layout.get(), m_undo, this);
    m_properties = new PropertyPanel(m_undo, this);
    m_fields = new FieldList(this);

    // File and history.
    m_acSave = addAction(u"acSave"_s, tr("保存"), QKeySequence::Save, [this] { save(); });
    m_acPreview = addAction(u"acPreview"_s, tr("预览"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { preview(); });
    QAction *acPage = addAction(u"acPageSetup"_s, tr("页面设置"), {}, [this] { pageSetup(); });
    bar->addAction(m_acSave);
    bar->addAction(m_acPreview);
    bar->addAction(acPage);
    bar->addSeparator();
    // Fixed captions: the step's name goes to the tooltip so the toolbar does not shift.
    QAction *acUndo = addAction(u"acUndo"_s, tr("撤销"), QKeySequence::Undo, [this] { m_undo->undo(); });
    QAction *acRedo = addAction(u"acRedo"_s, tr("重做"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { m_undo->redo(); });
    // Disabled until the stack first reports that it can undo or redo.
    acUndo->setEnabled(false);
    acRedo->setEnabled(false);
    connect(m_undo, &QUndoStack::canUndoChanged, acUndo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, acRedo, &QAction::setEnabled);
    // The tooltip joins the fixed caption and the step's text with a space.
    connect(m_undo, &QUndoStack::undoTextChanged, acUndo, [acUndo](const QString &t) { acUndo->setToolTip(tr("撤销") + u' ' + t); });
    connect(m_undo, &QUndoStack::redoTextChanged, acRedo, [acRedo](const QString &t) { acRedo->setToolTip(tr("重做") + u' ' + t); });
    bar->addAction(acUndo);
    bar->addAction(acRedo);
    bar->addSeparator();
    bar->addAction(addAction(u"acCut"_s, tr("剪切"), QKeySequence::Cut, [this] { m_canvas->cutSelection(); }));
    bar->addAction(addAction(u"acCopy"_s, tr("复制"), QKeySequence::Copy, [this] { m_canvas->copySelection(); }));
    bar->addAction(addAction(u"acPaste"_s, tr("粘贴"), QKeySequence::Paste, [this] { m_canvas->paste(); }));
    bar->addAction(addAction(u"acDelete"_s, tr("删除"), QKeySequence::Delete, [this] { m_canvas->deleteSelection(); }));
    bar->addSeparator();

    // Bands and objects.
    auto *bandMenu = new QMenu(this);
    // One menu entry per band type value from ReportTitle to PageFooter, each adding a band of
    // that type.
    for (int t = ReportBand::ReportTitle; t <= ReportBand::PageFooter; ++t) {
        const auto type = ReportBand::Type(t);
        QAction *a = bandMenu->addAction(DesignCanvas::bandTypeCaption(type));
        a->setObjectName(u"acBand_"_s + ReportBand::typeName(type));
        connect(a, &QAction::triggered, this, [this, type] { m_canvas->addBand(type); });
    }
    auto *bandButton = new QToolButton(bar);
    bandButton->setObjectName(u"btnBands"_s);
    bandButton->setText(tr("带区"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    const std::pair<ReportObject::Kind, QString> kinds[] = {{ReportObject::Text, tr("文本")},
                                                            {ReportObject::Picture, tr("图片")},
                                                            {ReportObject::Line, tr("线条")},
                                                            {ReportObject::Rect, tr("矩形")},
                                                            {ReportObject::Barcode, tr("条码")}};
    for (const auto &[kind, text] : kinds) {
        const auto k = kind;
        // Action names are "acAdd" followed by the kind's integer value.
        QAction *a = addAction(u"acAdd"_s + QString::number(int(k)), text, {}, [this, k] {
            // addObject fails when there is no band to place the object in, and the user is told
            // to add one first.
            if (!m_canvas->addObject(k))
                Prompter::inform(tr("请先添加带区"), this);
        });
        bar->addAction(a);
    }
    bar->addSeparator();

    auto *alignMenu = new QMenu(this);
    const std::pair<DesignCanvas::Arrange, QString> arranges[] = {
        {DesignCanvas::AlignLeft, tr("左对齐")},       {DesignCanvas::AlignRight, tr("右对齐")},
        {DesignCanvas::AlignHCenter, tr("水平居中对齐")}, {DesignCanvas::AlignTop, tr("顶端对齐")},
        {DesignCanvas::AlignBottom, tr("底端对齐")},     {DesignCanvas::AlignVCenter, tr("垂直居中对齐")},
        {DesignCanvas::SameWidth, tr("同宽")},          {DesignCanvas::SameHeight, tr("同高")},
        {DesignCanvas::SameSize, tr("同大小")},         {DesignCanvas::DistributeH, tr("水平等距分布")},
        {DesignCanvas::DistributeV, tr("垂直等距分布")}};
    for (const auto &[how, text] : arranges) {
        const auto h = how;
        QAction *a = alignMenu->addAction(text);
        connect(a, &QAction::triggered, this, [this, h] { m_canvas->arrange(h); });
    }
    auto *alignButton = new QToolButton(bar);
    alignButton->setObjectName(u"btnArrange"_s);
    alignButton->setText(tr("对齐"));
    alignButton->setMenu(alignMenu);
    alignButton->setPopupMode(QToolButton::InstantPopup);
    alignButton->setToolTip(tr("以先选中的对象为准"));
    bar->addWidget(alignButton);
    bar->addAction(addAction(u"acExpression"_s, tr("表达式"), {}, [this] {
        // Only the first selected object is edited; with nothing selected the action does nothing.
        const auto sel = m_canvas->selectedObjects();
        if (!sel.isEmpty())
            editText(sel.first());
    }));
    bar->addSeparator();
    bar->addWidget(new QLabel(tr(" 缩放 "), bar));
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(u"cbxZoom"_s);
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        m_zoom->addItem(QString::number(z) + u'%', z / 100.0);
    // Index 2 is 100%.
    m_zoom->setCurrentIndex(2);
    connect(m_zoom, &QComboBox::currentIndexChanged, this,
            [this] { m_canvas->setZoom(m_zoom->currentData().toDouble()); });
    bar->addWidget(m_zoom);
    bar->addSeparator();
    bar->addAction(addAction(u"acClose"_s, tr("关闭"), {}, [this] { close(); }));

    auto *split = new QSplitter(this);
    split->addWidget(m_fields);
    m_scroll = new QScrollArea(split);
    m_scroll->setWidget(m_canvas);
    m_scroll->setBackgroundRole(QPalette::Dark);
    split->addWidget(m_scroll);
    split->addWidget(m_properties);
    // Only the canvas grows with the window; the field list and the panel keep their widths.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({190, 700, 290});
    layout->addWidget(split, 1);

    connect(m_canvas, &DesignCanvas::selectionChanged, this, &ReportDesigner::selectionChanged);
    connect(m_canvas, &DesignCanvas::editTextRequested, this, &ReportDesigner::editText);
    connect(m_properties, &PropertyPanel::editTextRequested, this, [this] {
        const auto sel = m_canvas->selectedObjects();
        if (!sel.isEmpty())
            editText(sel.first());
    });
    // The asterisk in the title follows the clean state.
    connect(m_undo, &QUndoStack::cleanChanged, this, &ReportDesigner::updateActions);
    // Fills the field list with the built-in variables before any others are set.
    setVariables({});
    // With nothing selected, the panel starts on the page's properties.
    selectionChanged();
    updateActions();
}

// m_undo is a child of the dialog, so QObject's destructor deletes it only after the unique_ptr
// member has already destroyed the template; clearing here runs while the template still exists.
ReportDesigner::~ReportDesigner()
{
    // The commands may hold objects out of the template; they go before the template does.
    m_undo->clear();
}

// Shadows QWidget::addAction. Each action is owned by the dialog and also added to it, so its
// shortcut works in the dialog even when the action is not on the toolbar.
QAction *ReportDesigner::addAction(const QString &name, const QString &text, const QKeySequence &key,
                                   std::function<void()> f)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    // An empty sequence leaves the action without a shortcut.
    if (!key.isEmpty())
        a->setShortcut(key);
    connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
    QDialog::addAction(a);
    return a;
}

bool ReportDesigner::loadTemplate(const QByteArray &bytes, QString *error)
{
    // The selection and the history are dropped before the template's contents are replaced, since
    // both may refer to its objects.
    m_canvas->clearSelection();
    m_undo->clear();
    bool ok = true;
    // Empty bytes give a blank template and count as success.
    if (bytes.isEmpty())
        m_layout->clear();
    else
        ok = TemplateXml::load(*m_layout, bytes, error);
    // The loaded state becomes the clean point, even after a failed load, so it is not reported as
    // modified.
    m_undo->setClean();
    m_layout->setModified(false);
    selectionChanged();
    m_canvas->setZoom(m_zoom->currentData().toDouble());
    updateActions();
    return ok;
}

QByteArray ReportDesigner::templateBytes() { return TemplateXml::save(*m_layout); }

void ReportDesigner::setDataSources(const QList<FieldSource> &sources)
{
    m_sources = sources;
    // Reapplies the current variables, so that both the field list and the panel receive the new
    // sources.
    setVariables(m_variables);
}

void ReportDesigner::setVariables(const QStringList &names)
{
    m_variables = names;
    // Built-in names come first and duplicates are skipped: names {"Title", "Operator"} give Page,
    // TotalPages, Line, Date, Title, Operator.
    QStringList vars = {u"Page"_s, u"TotalPages"_s, u"Line"_s, u"Date"_s, u"Title"_s};
    for (const QString &n : names)
        if (!vars.contains(n))
            vars.append(n);
    m_fields->setSources(m_sources, vars);
    QStringList sourceNames, fieldNames;
    for (const FieldSource &s : std::as_const(m_sources)) {
        sourceNames.append(s.name);
        for (const QString &f : s.fields)
            fieldNames.append(s.name + u'.' + f);
    }
    m_properties->setDataSources(sourceNames, fieldNames);
}

void ReportDesigner::setSaveHandler(SaveHandler handler)
{
    m_save = std::move(handler);
    // Enables or disables the save action to match.
    updateActions();
}

void ReportDesigner::setPreviewHandler(PreviewHandler handler)
{
    m_preview = std::move(handler);
    updateActions();
}

// Undoing back to the clean point counts as unmodified again.
bool ReportDesigner::isModified() const { return !m_undo->isClean(); }

bool ReportDesigner::save()
{
    // Without a handler nothing is saved and false is returned.
    if (!m_save)
        return false;
    QString error;
    if (!m_save(templateBytes(), &error)) {
        // An empty error text from the handler is replaced by a generic failure message.
        Prompter::error(error.isEmpty() ? tr("保存失败") : error, this);
        return false;
    }
    // Marks the saved state clean, which clears the asterisk in the title through cleanChanged.
    m_undo->setClean();
    return true;
}

void ReportDesigner::preview()
{
    // Preview receives the template as it stands now, saved or not.
    if (m_preview)
        m_preview(templateBytes(), this);
}

QStringList ReportDesigner::expressionNames() const { return m_fields->expressions(); }

void ReportDesigner::editText(ReportObject *object)
{
    if (!object)
        return;
    // The editor is offered the field list's expressions, such as "[Page]".
    ExpressionEditor ed(object->text(), expressionNames(), this);
    if (ed.exec() != QDialog::Accepted)
        return;
    auto *cmd = new PropertyCommand(tr("修改内容"));
    cmd->add(object, "text", ed.text());
    // An unchanged text pushes no step.
    if (cmd->isEmpty())
        delete cmd;
    else
        m_undo->push(cmd);
}

void ReportDesigner::pageSetup()
{
    QDialog dlg(this);
    dlg.setObjectName(u"PageSetup"_s);
    dlg.setWindowTitle(tr("页面设置"));
    auto *l = new QVBoxLayout(&dlg);
    // This panel targets the template itself and writes to the designer's undo stack, so page
    // setup changes are undone from the same history.
    auto *panel = new PropertyPanel(m_undo, &dlg);
    panel->setTargets({m_layout.get()});
    l->addWidget(panel);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    l->addWidget(buttons);
    dlg.resize(360, 480);
    dlg.exec();
}

void ReportDesigner::selectionChanged()
{
    // Selected objects take priority, then the selected band, then the page itself.
    QList<QObject *> targets;
    for (ReportObject *o : m_canvas->selectedObjects())
        targets.append(o);
    if (targets.isEmpty() && m_canvas->selectedBand())
        targets.append(m_canvas->selectedBand());
    if (targets.isEmpty())
        targets.append(m_layout.get());
    m_properties->setTargets(targets);
}

void ReportDesigner::updateActions()
{
    m_acSave->setEnabled(bool(m_save));
    m_acPreview->setEnabled(bool(m_preview));
    // A template named "Sales" with unsaved steps shows "报表设计 - Sales *".
    setWindowTitle(tr("报表设计") + (m_layout->name().isEmpty() ? QString() : u" - "_s + m_layout->name())
                   + (isModified() ? u" *"_s : QString()));
}

bool ReportDesigner::confirmClose()
{
    // No prompt appears when nothing changed or when there is no save handler to save with.
    if (!isModified() || !m_save)
        return true;
    // Yes saves; a failed save returns false, so the dialog stays open.
    if (Prompter::confirm(u"再次确认，是否保存修改?"_s, this))
        return save();
    return true; // Cancel leaves what was stored as it was
}

void ReportDesigner::reject()
{
    // QDialog's close event calls reject(): the question is asked once per closing.
    if (m_closing || confirmClose()) {
        // Only the outermost call resets the flag, so a reject reached from inside closeEvent
        // skips the prompt and leaves m_closing for the caller to clear.
        const bool outer = !m_closing;
        m_closing = true;
        QDialog::reject();
        if (outer)
            m_closing = false;
    }
}

// Uses the same guard as reject: the prompt appears once, and the reject call made by
// QDialog::closeEvent finds m_closing already set.
void ReportDesigner::closeEvent(QCloseEvent *event)
{
    if (m_closing || confirmClose()) {
        const bool outer = !m_closing;
        m_closing = true;
        QDialog::closeEvent(event);
        if (outer)
            m_closing = false;
    } else {
        // Reached only when a confirmed save failed; the window stays open.
        event->ignore();
    }
}

} // namespace shd::report
