/*
 * Builds a form of editors from the Qt meta-properties of the first selected target and turns each
 * user edit into a PropertyCommand on the shared undo stack. rebuild recreates the rows whenever
 * the targets or the data-source names change, and makeEditor picks a widget per property by its
 * name and meta-type. refresh copies the first target's values back into the editors whenever the
 * undo stack's index moves. m_refreshing and the signal blockers keep those write-backs from being
 * taken as new edits. Captions for properties and enum keys come from fixed tables and fall back
 * to the raw name.
 */
#include "propertypanel.h"

#include "propertycommand.h"
#include "report/reportband.h"
#include "report/reportobject.h"
#include "report/reporttemplate.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFile>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {

// Properties that never get an editor; rebuild compares them by name with qstrcmp.
const char *const kHidden[] = {"id", "kind"};

QString enumCaption(const QString &enumName, const QString &key)
{
    static const QHash<QString, QString> captions = {
        {u"HAlign.Left"_s, u"靠左"_s},       {u"HAlign.Center"_s, u"居中"_s},      {u"HAlign.Right"_s, u"靠右"_s},
        {u"VAlign.Top"_s, u"顶端"_s},        {u"VAlign.Middle"_s, u"中间"_s},      {u"VAlign.Bottom"_s, u"底端"_s},
        {u"Orientation.Portrait"_s, u"纵向"_s}, {u"Orientation.Landscape"_s, u"横向"_s},
        {u"PaperSize.Custom"_s, u"自定义"_s},
        {u"Type.ReportTitle"_s, u"报表标题"_s}, {u"Type.PageHeader"_s, u"页眉"_s},  {u"Type.ColumnHeader"_s, u"列头"_s},
        {u"Type.GroupHeader"_s, u"分组头"_s}, {u"Type.MasterData"_s, u"主数据"_s}, {u"Type.GroupFooter"_s, u"分组尾"_s},
        {u"Type.ColumnFooter"_s, u"列尾"_s}, {u"Type.ReportSummary"_s, u"报表合计"_s}, {u"Type.PageFooter"_s, u"页脚"_s},
    };
    // The lookup key is "<enum name>.<key>": enum "Orientation" with key "Portrait" gives
    // "Orientation.Portrait". A pair not in the table shows the bare key, such as any PaperSize
    // key other than Custom.
    return captions.value(enumName + u'.' + key, key);
}

void setButtonColor(QPushButton *b, const QColor &c)
{
    // An invalid colour, meaning no fill, shows the "none" caption with the default style.
    if (c.isValid()) {
        b->setText(c.name());
        // Dark backgrounds get white text: navy #000080 has HSL lightness (128 + 0) / 2 = 64,
        // which is below 128, so its name is written in white.
        b->setStyleSheet(u"background-color: %1; color: %2"_s.arg(c.name(), c.lightness() < 128 ? u"white"_s : u"black"_s));
    } else {
        b->setText(QObject::tr("无"));
        b->setStyleSheet(QString());
    }
}

/// Whether an object of this kind uses the property (the rest stay in the file, unshown).
bool appliesTo(ReportObject::Kind kind, const QString &name)
{
    static const QStringList textual = {u"text"_s, u"fontFamily"_s, u"fontSize"_s, u"bold"_s, u"italic"_s,
                                        u"underline"_s, u"hAlign"_s, u"vAlign"_s, u"wordWrap"_s, u"stretch"_s,
                                        u"displayFormat"_s};
    static const QStringList picture = {u"pictureData"_s, u"keepAspect"_s, u"dataField"_s};
    // Text objects take everything except the picture properties and barcodeType. Pictures drop
    // the text properties. Lines and rectangles drop both sets, and lines also lose frames and
    // fillColor. Barcodes keep the text properties except wordWrap, stretch and displayFormat.
    switch (kind) {
    case ReportObject::Text:
        return !picture.contains(name) && name != u"barcodeType"_s;
    case ReportObject::Picture:
        return !textual.contains(name) && name != u"barcodeType"_s;
    case ReportObject::Line:
    case ReportObject::Rect:
        return !textual.contains(name) && !picture.contains(name) && name != u"barcodeType"_s
               && (kind == ReportObject::Rect || (name != u"frames"_s && name != u"fillColor"_s));
    case ReportObject::Barcode:
        return !picture.contains(name) && name != u"wordWrap"_s && name != u"stretch"_s && name != u"displayFormat"_s;
    }
    // A kind outside the switch shows every property.
    return true;
}

} // namespace

QString PropertyPanel::caption(const QString &property)
{
    static const QHash<QString, QString> captions = {
        {u"name"_s, u"名称"_s}, {u"x"_s, u"左(mm)"_s}, {u"y"_s, u"上(mm)"_s}, {u"width"_s, u"宽(mm)"_s},
        {u"height"_s, u"高(mm)"_s}, {u"text"_s, u"内容"_s}, {u"fontFamily"_s, u"字体"_s}, {u"fontSize"_s, u"字号"_s},
        {u"bold"_s, u"粗体"_s}, {u"italic"_s, u"斜体"_s}, {u"underline"_s, u"下划线"_s}, {u"hAlign"_s, u"水平对齐"_s},
        {u"vAlign"_s, u"垂直对齐"_s}, {u"wordWrap"_s, u"自动换行"_s}, {u"stretch"_s, u"自动伸展"_s},
        {u"frames"_s, u"边框"_s}, {u"frameWidth"_s, u"线宽(mm)"_s}, {u"color"_s, u"颜色"_s},
        {u"fillColor"_s, u"填充色"_s}, {u"displayFormat"_s, u"显示格式"_s}, {u"dataField"_s, u"数据字段"_s},
        {u"pictureData"_s, u"图片"_s}, {u"keepAspect"_s, u"保持比例"_s}, {u"barcodeType"_s, u"条码类型"_s},
        {u"type"_s, u"带区类型"_s}, {u"dataset"_s, u"数据源"_s}, {u"keepTogether"_s, u"保持在同一页"_s},
        {u"printOnFirstPage"_s, u"首页打印"_s}, {u"printOnLastPage"_s, u"末页打印"_s},
        {u"groupExpression"_s, u"分组表达式"_s}, {u"padRows"_s, u"补足到行数"_s}, {u"paperSize"_s, u"纸张"_s},
        {u"paperWidth"_s, u"纸宽(mm)"_s}, {u"paperHeight"_s, u"纸高(mm)"_s}, {u"orientation"_s, u"方向"_s},
        {u"marginLeft"_s, u"左边距"_s}, {u"marginTop"_s, u"上边距"_s}, {u"marginRight"_s, u"右边距"_s},
        {u"marginBottom"_s, u"下边距"_s},
    };
    // A property without an entry is captioned with its own name.
    return captions.value(property, property);
}

PropertyPanel::PropertyPanel(QUndoStack *undo, QWidget *parent)
    : QWidget(parent)
    , m_undo(undo)
{
    setObjectName(u"PropertyPanel"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // With resizing on, the body takes the viewport's size but never less than its own minimum, so
    // a narrow panel gets a horizontal scroll bar; rebuild widens the panel to avoid that.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    m_body = new QWidget;
    m_form = new QFormLayout(m_body);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    scroll->setWidget(m_body);
    // Every push, undo or redo moves the index, so the editors follow the model after each step,
    // including steps taken elsewhere such as on the canvas.
    connect(m_undo, &QUndoStack::indexChanged, this, &PropertyPanel::refresh);
}

QList<QObject *> PropertyPanel::targets() const
{
    QList<QObject *> out;
    // Targets deleted since setTargets are dropped here through their QPointer.
    for (const auto &t : m_targets)
        if (t)
            out.append(t.data());
    return out;
}

void PropertyPanel::setTargets(const QList<QObject *> &targets)
{
    m_targets.clear();
    for (QObject *t : targets)
        m_targets.append(t);
    // Editors are recreated rather than reused, because a new selection may be of another class.
    rebuild();
}

void PropertyPanel::setDataSources(const QStringList &sources, const QStringList &fields)
{
    m_sources = sources;
    m_fields = fields;
    // Rebuilt so that the dataset and dataField combo boxes list the new names.
    rebuild();
}

void PropertyPanel::apply(const char *property, const QVariant &value)
{
    // Values that refresh writes into the editors would otherwise come back here as new commands.
    if (m_refreshing)
        return;
    auto *cmd = new PropertyCommand(tr("修改%1").arg(caption(QString::fromLatin1(property))));
    // Only targets that have this property get a change. add skips targets that already hold the
    // value.
    for (QObject *t : targets())
        if (t->metaObject()->indexOfProperty(property) >= 0)
            cmd->add(t, property, value);
    // When nothing changes, for example the user confirmed the same value, no empty step is left
    // in the history.
    if (cmd->isEmpty())
        delete cmd;
    else
        m_undo->push(cmd);
}

QWidget *PropertyPanel::makeEditor(const QMetaProperty &p)
{
    const QString name = QString::fromLatin1(p.name());
    // Copied into each lambda, so the name passed to apply lives as long as the connection.
    const QByteArray prop(p.name());
    if (name == u"frames"_s) {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        const std::pair<int, QString> sides[] = {{ReportObject::LeftSide, u"左"_s}, {ReportObject::TopSide, u"上"_s},
                                                 {ReportObject::RightSide, u"右"_s}, {ReportObject::BottomSide, u"下"_s}};
        // Each check box carries its side bit in the "side" property, which both the toggle
        // handler below and refresh read.
        for (const auto &[bit, text] : sides) {
            auto *c = new QCheckBox(text, w);
            c->setObjectName(u"frame"_s + QString::number(bit));
            c->setProperty("side", bit);
            h->addWidget(c);
            connect(c, &QCheckBox::toggled, this, [this, w] {
                // The mask is rebuilt from all four boxes: ticking Left while Top is already
                // ticked applies LeftSide | TopSide.
                int v = 0;
                for (QCheckBox *c : w->findChildren<QCheckBox *>())
                    if (c->isChecked())
                        v |= c->property("side").toInt();
                apply("frames", v);
            });
        }
        auto *all = new QToolButton(w);
        all->setText(tr("全部"));
        // These buttons do not touch the boxes; refresh ticks them after the push moves the undo
        // index.
        connect(all, &QToolButton::clicked, this, [this] { apply("frames", int(ReportObject::AllSides)); });
        h->addWidget(all);
        auto *none = new QToolButton(w);
        none->setText(tr("无"));
        connect(none, &QToolButton::clicked, this, [this] { apply("frames", int(ReportObject::NoFrame)); });
        h->addWidget(none);
        return w;
    }
    if (p.isEnumType()) {
        auto *c = new QComboBox;
        const QMetaEnum e = p.enumerator();
        // Each item's data is the enum's integer value, which refresh matches with findData.
        for (int i = 0; i < e.keyCount(); ++i)
            c->addItem(enumCaption(QString::fromLatin1(e.name()), QString::fromLatin1(e.key(i))), e.value(i));
        // activated fires only on a user's choice, not when refresh sets the index.
        connect(c, &QComboBox::activated, this, [this, c, prop] { apply(prop.constData(), c->currentData()); });
        return c;
    }
    switch (p.metaType().id()) {
    case QMetaType::Bool: {
        auto *c = new QCheckBox;
        connect(c, &QCheckBox::toggled, this, [this, prop](bool on) { apply(prop.constData(), on); });
        return c;
    }
    case QMetaType::Int: {
        auto *s = new QSpinBox;
        // Integer properties are limited to 0..999.
        s->setRange(0, 999);
        // With keyboard tracking off, typing "12" gives one change when editing finishes rather
        // than one for "1" and another for "12"; arrow steps still apply one by one.
        s->setKeyboardTracking(false);
        connect(s, &QSpinBox::valueChanged, this, [this, prop](int v) { apply(prop.constData(), v); });
        return s;
    }
    case QMetaType::Double: {
        auto *s = new QDoubleSpinBox;
        s->setDecimals(1);
        s->setSingleStep(name == u"fontSize"_s ? 1 : 0.1);
        // Only x and y may go negative, down to -1000 mm; every other value stays in 0..5000.
        // fontSize steps by 1, the rest by 0.1.
        s->setRange(name == u"x"_s || name == u"y"_s ? -1000 : 0, 5000);
        s->setKeyboardTracking(false);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, prop](double v) { apply(prop.constData(), v); });
        return s;
    }
    case QMetaType::QColor: {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto *b = new QPushButton(w);
        b->setObjectName(u"colorButton"_s);
        h->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, [this, prop] {
            const QList<QObject *> t = targets();
            if (t.isEmpty())
                return;
            // The dialog opens on the first target's colour. A cancelled dialog returns an invalid
            // colour, which changes nothing.
            const QColor c = QColorDialog::getColor(t.first()->property(prop.constData()).value<QColor>(), this,
                                                    tr("选择颜色"));
            if (c.isValid())
                apply(prop.constData(), c);
        });
        if (name == u"fillColor"_s) {
            auto *clear = new QToolButton(w);
            clear->setText(tr("无填充"));
            // An invalid colour is applied as "no fill", and setButtonColor then shows the none
            // caption.
            connect(clear, &QToolButton::clicked, this, [this, prop] { apply(prop.constData(), QColor()); });
            h->addWidget(clear);
        }
        return w;
    }
    case QMetaType::QByteArray: {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto *load = new QPushButton(tr("载入图片…"), w);
        connect(load, &QPushButton::clicked, this, [this, prop] {
            const QString file = QFileDialog::getOpenFileName(this, tr("载入图片"), QString(),
                                                              tr("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
            QFile f(file);
            // A cancelled file dialog gives an empty name, so nothing is applied; a file that
            // cannot be opened is passed over as well.
            if (!file.isEmpty() && f.open(QIODevice::ReadOnly))
                apply(prop.constData(), f.readAll());
        });
        auto *clear = new QToolButton(w);
        clear->setText(tr("清除"));
        // An empty byte array removes the picture.
        connect(clear, &QToolButton::clicked, this, [this, prop] { apply(prop.constData(), QByteArray()); });
        h->addWidget(load, 1);
        h->addWidget(clear);
        return w;
    }
    default:
        break;
    }
    // Text properties.
    if (name == u"fontFamily"_s) {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto *c = new QFontComboBox(w);
        // Editable so that a family can be typed. Only the family is applied here; size and style
        // are separate properties.
        c->setEditable(true);
        connect(c, &QFontComboBox::currentFontChanged, this,
                [this, prop](const QFont &f) { apply(prop.constData(), f.family()); });
        h->addWidget(c, 1);
        // The font dialog button is added only when the first target is a report object, since its
        // handler reads that object's font properties.
        if (!targets().isEmpty() && qobject_cast<ReportObject *>(targets().first())) {
            auto *pick = new QToolButton(w);
            pick->setText(tr("字体…"));
            pick->setObjectName(u"fontPicker"_s);
            connect(pick, &QToolButton::clicked, this, [this] {
                // The object is looked up at click time, so a target deleted since the row was
                // built leaves the handler doing nothing.
                auto *o = qobject_cast<ReportObject *>(targets().value(0));
                if (!o)
                    return;
                QFont cur(o->fontFamily().isEmpty() ? ReportTemplate::defaultFontFamily() : o->fontFamily());
                // An empty family falls back to the template's default family, and a size of 0 or
                // less to 9 points.
                cur.setPointSizeF(o->fontSize() > 0 ? o->fontSize() : 9);
                cur.setBold(o->bold());
                cur.setItalic(o->italic());
                cur.setUnderline(o->underline());
                bool ok = false;
                const QFont f = QFontDialog::getFont(&ok, cur, this, tr("字体"));
                if (!ok)
                    return;
                // The five applies form one undo step named for the font; each apply still skips
                // properties whose value did not change.
                m_undo->beginMacro(tr("修改字体"));
                apply("fontFamily", f.family());
                apply("fontSize", f.pointSizeF());
                apply("bold", f.bold());
                apply("italic", f.italic());
                apply("underline", f.underline());
                m_undo->endMacro();
            });
            h->addWidget(pick);
        }
        return w;
    }
    if (name == u"displayFormat"_s || name == u"dataset"_s || name == u"dataField"_s) {
        auto *c = new QComboBox;
        c->setEditable(true);
        // The empty first entry lets the user clear the value by choosing it.
        c->addItem(QString());
        if (name == u"displayFormat"_s)
            c->addItems({u"0.00"_s, u"0.0000"_s, u"#,##0.00"_s, u"0"_s, u"yyyy-MM-dd"_s, u"yyyy年MM月dd日"_s});
        else if (name == u"dataset"_s)
            c->addItems(m_sources);
        else
            c->addItems(m_fields);
        // Picking from the list applies at once, and typing applies when editing finishes. When
        // both fire for the same text, the second apply finds every value already set and pushes
        // nothing.
        connect(c, &QComboBox::textActivated, this, [this, prop](const QString &t) { apply(prop.constData(), t); });
        connect(c->lineEdit(), &QLineEdit::editingFinished, this,
                [this, c, prop] { apply(prop.constData(), c->currentText()); });
        return c;
    }
    auto *e = new QLineEdit;
    // Plain strings apply when editing finishes, on Enter or loss of focus, not on every key.
    connect(e, &QLineEdit::editingFinished, this, [this, e, prop] { apply(prop.constData(), e->text()); });
    if (name == u"text"_s) {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        // The line edit moves into the wrapper and gets a name, so that refresh can find it there.
        e->setParent(w);
        e->setObjectName(u"textEdit"_s);
        h->addWidget(e, 1);
        auto *more = new QToolButton(w);
        more->setText(u"…"_s);
        more->setToolTip(tr("表达式编辑器"));
        // Opening the expression editor is left to whoever handles editTextRequested.
        connect(more, &QToolButton::clicked, this, &PropertyPanel::editTextRequested);
        h->addWidget(more);
        return w;
    }
    return e;
}

void PropertyPanel::rebuild()
{
    // removeRow deletes each row's widgets, so the editors held in m_editors are gone and the hash
    // is emptied next.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
    m_editors.clear();
    const QList<QObject *> t = targets();
    if (t.isEmpty()) {
        m_form->addRow(new QLabel(tr("未选择对象")));
        return;
    }
    // Rows come from the first target's class only; setTargets expects all targets to share it.
    const QMetaObject *mo = t.first()->metaObject();
    QString heading;
    if (auto *o = qobject_cast<ReportObject *>(t.first())) {
        static const char *const kinds[] = {"文本", "图片", "线条", "矩形", "条码"};
        // The kind's integer value picks the caption from this table; a multiple selection adds
        // its count.
        heading = QString::fromUtf8(kinds[int(o->kind())]);
        if (t.size() > 1)
            heading += tr("（%1 个对象）").arg(t.size());
    } else if (qobject_cast<ReportBand *>(t.first())) {
        heading = tr("带区");
    } else {
        heading = tr("页面");
    }
    auto *title = new QLabel(u"<b>"_s + heading + u"</b>"_s);
    m_form->addRow(title);
    // Starting at propertyOffset skips every property declared in a base class, objectName among
    // them.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (std::any_of(std::begin(kHidden), std::end(kHidden), [&](const char *h) { return qstrcmp(h, p.name()) == 0; }))
            continue;
        // The kind filter applies only to report objects; bands and the page show all of their own
        // properties.
        if (auto *o = qobject_cast<ReportObject *>(t.first()); o && !appliesTo(o->kind(), QString::fromLatin1(p.name())))
            continue;
        QWidget *ed = makeEditor(p);
        // The object name equals the property name, so an editor can be found by it.
        ed->setObjectName(QString::fromLatin1(p.name()));
        m_editors.insert(QString::fromLatin1(p.name()), ed);
        m_form->addRow(caption(QString::fromLatin1(p.name())), ed);
    }
    // The panel is at least as wide as its widest row (a text object's font and frame rows), so
    // no editor is cut off at the right behind a horizontal scroll bar. Measured once the new
    // editors are shown (they count for the layout only then).
    QTimer::singleShot(0, this, [this] {
        // m_body's parent is the scroll area's viewport, and the viewport's parent is the scroll
        // area itself.
        auto *scroll = qobject_cast<QScrollArea *>(m_body->parentWidget() ? m_body->parentWidget()->parentWidget() : nullptr);
        if (!scroll)
            return;
        // activate makes the layout compute now, so that minimumSizeHint includes the new rows.
        m_body->layout()->activate();
        // A body needing 300 px, a 17 px scroll bar and a 1 px frame give need = 300 + 17 + 2 =
        // 319.
        const int need = m_body->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width()
                         + 2 * scroll->frameWidth();
        // The minimum only grows, so a selection with narrower rows never shrinks the panel below
        // a width it once needed.
        setMinimumWidth(qMax(minimumWidth(), need));
        // A shown splitter keeps the widths it gave: what is missing comes from its widest other
        // part (the page), which keeps a usable width.
        auto *split = qobject_cast<QSplitter *>(parentWidget());
        if (!split || !split->isVisible())
            return;
        QList<int> sizes = split->sizes();
        const int me = split->indexOf(this);
        // Nothing is done when the panel is not in this splitter, is collapsed to zero, or is
        // already wide enough.
        if (me < 0 || sizes.value(me) <= 0 || sizes.value(me) >= need)
            return;
        int widest = -1;
        for (int i = 0; i < sizes.size(); ++i)
            if (i != me && (widest < 0 || sizes.at(i) > sizes.at(widest)))
                widest = i;
        // The widest part keeps at least 200 px. With sizes {190, 700, 290} and need 319, give =
        // min(319 - 290, 700 - 200) = 29, which leaves {190, 671, 319}. If the widest part is 200
        // px or less, give is not positive and the sizes stay as they are.
        const int give = widest < 0 ? 0 : qMin(need - sizes.at(me), sizes.at(widest) - 200);
        if (give > 0) {
            sizes[widest] -= give;
            sizes[me] += give;
            split->setSizes(sizes);
        }
    });
    // Fills the new editors with the first target's values.
    refresh();
}

void PropertyPanel::refresh()
{
    const QList<QObject *> t = targets();
    // After a rebuild with no targets there are no editors, so nothing is filled.
    if (t.isEmpty() || m_editors.isEmpty())
        return;
    QObject *first = t.first();
    m_refreshing = true;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        const QVariant v = first->property(it.key().toLatin1().constData());
        QWidget *ed = it.value();
        // This blocks only the editor's own signals; the child widgets inside wrappers need
        // blockers of their own, as below.
        const QSignalBlocker block(ed);
        if (auto *c = qobject_cast<QCheckBox *>(ed)) {
            c->setChecked(v.toBool());
        } else if (auto *s = qobject_cast<QSpinBox *>(ed)) {
            s->setValue(v.toInt());
        } else if (auto *d = qobject_cast<QDoubleSpinBox *>(ed)) {
            d->setValue(v.toDouble());
        } else if (auto *c = qobject_cast<QComboBox *>(ed)) {
            // Enum combos hold integer data and take the index whose data matches. Editable combos
            // (display format, dataset, data field) take the value as text.
            const int i = c->findData(v.toInt());
            if (!c->isEditable() && i >= 0)
                c->setCurrentIndex(i);
            else if (c->isEditable())
                c->setEditText(v.toString());
        } else if (auto *e = qobject_cast<QLineEdit *>(ed)) {
            e->setText(v.toString());
        } else if (it.key() == u"frames"_s) {
            for (QCheckBox *c : ed->findChildren<QCheckBox *>()) {
                const QSignalBlocker b(c);
                // A box is ticked when its side bit is set in the mask.
                c->setChecked(v.toInt() & c->property("side").toInt());
            }
        } else if (auto *e = ed->findChild<QLineEdit *>(u"textEdit"_s)) {
            const QSignalBlocker b(e);
            e->setText(v.toString());
        } else if (auto *f = ed->findChild<QFontComboBox *>()) {
            const QSignalBlocker b(f);
            // An empty family shows the template's default family.
            f->setCurrentFont(QFont(v.toString().isEmpty() ? ReportTemplate::defaultFontFamily() : v.toString()));
        } else if (auto *b = ed->findChild<QPushButton *>(u"colorButton"_s)) {
            setButtonColor(b, v.value<QColor>());
        }
    }
    m_refreshing = false;
}

} // namespace shd::report
