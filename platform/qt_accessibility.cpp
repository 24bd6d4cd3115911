#include "platform/qt_accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>
#include <memory>

namespace parlivo {
namespace {

enum class Kind {
  kNamed,          // Qt's own interface, with a fixed name
  kGrouping,       // a frame that groups controls
  kSeparator,      // a rule drawn with a label
  kAnswer,         // the answer: a status text, readable as text
  kCaptionOrName,  // a label named by its caption, by its purpose while it has none
  kFocusSlider,    // the focus level: a slider whose value reads as a caption
  kNotice,         // a notification named by its text, which screen readers speak as it shows
};

struct Description {
  const char* object;
  const char* name;
  Kind kind;
  const char* captionLabel = nullptr;  // for the slider: the label that shows its value
};

constexpr Description kDescriptions[] = {
    {"GroupBox1", "Chat settings", Kind::kGrouping},
    {"GroupBox3", "Answer box", Kind::kGrouping},
    {"Label3", "Answer", Kind::kAnswer},
    // The dots change with every file a search takes up: a fixed name keeps
    // the label from telling assistive tools of each new caption.
    {"Label7", "Search progress", Kind::kNamed},
    {"Label9", "Found keyword", Kind::kCaptionOrName},
    {"Label12", "Horizontal rule", Kind::kSeparator},
    {"Label13", "Vertical rule", Kind::kSeparator},
    {"Image1", "Picture", Kind::kNamed},
    {"ScrollBar1", "Focus level", Kind::kFocusSlider, "Label10"},
    {"ListBox2", "Areas", Kind::kNamed},
    {"workspace", "Loaded text", Kind::kNamed},
    {"Memo2", "Transcript", Kind::kNamed},
    {"ListBox1", "Answering folders", Kind::kNamed},
    {"Memo1", "Help text", Kind::kNamed},
    {"Notice", "Notice", Kind::kNotice},
};

// The notice that tells of a new answer or a new focus level: a label of no
// size in the frame of what changed, shown anew with each text, for Qt tells
// assistive tools of a shown object and Orca speaks a notification as it shows.
constexpr const char* kNoticeName = "Notice";

const Description* DescriptionOf(const QObject* object) {
  const QString name = object->objectName();
  if (name.isEmpty()) return nullptr;
  for (const Description& d : kDescriptions) {
    if (name == QLatin1String(d.object)) return &d;
  }
  return nullptr;
}

// The Text interface over a text that is never edited or selected.
class ReadOnlyText : public QAccessibleTextInterface {
 public:
  virtual QString PlainText() const = 0;

  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    const QString all = PlainText();
    startOffset = qBound(0, startOffset, static_cast<int>(all.size()));
    endOffset = endOffset < 0 ? static_cast<int>(all.size())
                              : qBound(startOffset, endOffset, static_cast<int>(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(PlainText().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }
};

// A label read as text: the answer (a status that screen readers speak when
// it changes) or the found keyword.
class TextLabel : public QAccessibleWidget, public ReadOnlyText {
 public:
  TextLabel(QLabel* label, QAccessible::Role role, const char* purpose)
      : QAccessibleWidget(label, role), purpose_(QString::fromLatin1(purpose)) {}

  // A label with a menu of its own (the answer's) opens it as its action.
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->contextMenuPolicy() == Qt::CustomContextMenu) names << showMenuAction();
    return names;
  }
  void doAction(const QString& action) override {
    if (action != showMenuAction() || widget()->contextMenuPolicy() != Qt::CustomContextMenu) {
      QAccessibleWidget::doAction(action);
      return;
    }
    QWidget* label = widget();
    QMetaObject::invokeMethod(
        label, [label] { emit label->customContextMenuRequested(QPoint(8, 8)); }, Qt::QueuedConnection);
  }

  QString PlainText() const override { return static_cast<QLabel*>(widget())->text(); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
      return PlainText().isEmpty() ? purpose_ : PlainText();
    }
    return QAccessibleWidget::text(t);
  }
  using ReadOnlyText::text;
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

 private:
  QString purpose_;
};

// What the label beside a slider shows of its value, or the value itself.
QString SliderCaption(const QScrollBar* bar, const QString& captionLabel) {
  const QWidget* parent = bar->parentWidget();
  const QLabel* caption = parent ? parent->findChild<QLabel*>(captionLabel) : nullptr;
  return caption ? caption->text() : QString::number(bar->value());
}

// The focus level: a scroll bar that serves as a slider of four levels, whose
// value reads as the caption beside it ("on the subject" ... "unfocused").
class FocusSlider : public QAccessibleWidget, public QAccessibleValueInterface, public ReadOnlyText {
 public:
  FocusSlider(QScrollBar* bar, const char* captionLabel)
      : QAccessibleWidget(bar, QAccessible::Slider), captionLabel_(QString::fromLatin1(captionLabel)) {}

  QString PlainText() const override { return SliderCaption(Bar(), captionLabel_); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return PlainText();
    return QAccessibleWidget::text(t);
  }
  using ReadOnlyText::text;

  QVariant currentValue() const override { return Bar()->value(); }
  void setCurrentValue(const QVariant& value) override { Bar()->setValue(value.toInt()); }
  QVariant maximumValue() const override { return Bar()->maximum(); }
  QVariant minimumValue() const override { return Bar()->minimum(); }
  QVariant minimumStepSize() const override { return Bar()->singleStep(); }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

 private:
  QScrollBar* Bar() const { return static_cast<QScrollBar*>(widget()); }
  QString captionLabel_;
};

QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  const Description* d = widget ? DescriptionOf(widget) : nullptr;
  if (!d) return nullptr;
  auto* label = qobject_cast<QLabel*>(widget);
  switch (d->kind) {
    case Kind::kGrouping:
      return new QAccessibleWidget(widget, QAccessible::Grouping);
    case Kind::kSeparator:
      return new QAccessibleWidget(widget, QAccessible::Separator);
    case Kind::kAnswer:
      return label ? new TextLabel(label, QAccessible::StatusBar, d->name) : nullptr;
    case Kind::kCaptionOrName:
      return label ? new TextLabel(label, QAccessible::StaticText, d->name) : nullptr;
    case Kind::kNotice:
      return label ? new TextLabel(label, QAccessible::Notification, d->name) : nullptr;
    case Kind::kFocusSlider:
      if (auto* bar = qobject_cast<QScrollBar*>(widget)) return new FocusSlider(bar, d->captionLabel);
      return nullptr;
    case Kind::kNamed:
      return nullptr;
  }
  return nullptr;
}

constexpr const char* kToldProperty = "parlivoAnnouncedText";

}  // namespace

void InstallAccessibleInterfaces() { QAccessible::installFactory(&MakeInterface); }

void DescribeForAssistiveTools(QWidget* window) {
  InstallAccessibleInterfaces();
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const Description* d = DescriptionOf(control);
    if (!d || d->kind == Kind::kCaptionOrName || d->kind == Kind::kNotice) continue;
    control->setAccessibleName(QString::fromLatin1(d->name));
    if (auto* bar = qobject_cast<QScrollBar*>(control); bar && d->kind == Kind::kFocusSlider) {
      // The new caption is told as the slider's new text, beside its number,
      // and announced, for Qt gives a slider no value text that a screen
      // reader would speak; the window's own handler has set the caption by then.
      const QString captionLabel = QString::fromLatin1(d->captionLabel);
      auto told = std::make_shared<QString>(SliderCaption(bar, captionLabel));
      QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar, told, captionLabel] {
        const QString caption = SliderCaption(bar, captionLabel);
        if (caption == *told) return;
        QAccessibleTextUpdateEvent update(bar, 0, *told, caption);
        QAccessible::updateAccessibility(&update);
        *told = caption;
        if (bar->parentWidget()) ShowNotice(bar->parentWidget(), caption);
      });
    }
  }
  // A list or text that scrolls names its scroll bars after itself.
  for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
    const QString name = area->accessibleName();
    if (name.isEmpty()) continue;
    area->verticalScrollBar()->setAccessibleName(name + QStringLiteral(" vertical position"));
    area->horizontalScrollBar()->setAccessibleName(name + QStringLiteral(" horizontal position"));
  }
}

void TellNewText(QLabel* label) {
  const QString text = label->isVisible() ? label->text() : QString();
  const QString told = label->property(kToldProperty).toString();
  if (text == told) return;
  label->setProperty(kToldProperty, text);
  if (text.isEmpty()) return;  // hidden or cleared: the next text is new again
  QAccessibleTextUpdateEvent update(label, 0, told, text);
  QAccessible::updateAccessibility(&update);
  QAccessibleEvent name(label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&name);
}

namespace {

// The line whose changes are held, what it held as the hold began, and the
// handler that the hold stands in for while it lasts.
struct HeldLine {
  QPointer<QLineEdit> edit;
  QString text;
  QAccessible::UpdateHandler passOn = nullptr;
};
HeldLine held;

// Drops the held line's events; every other object's go on as ever, to the
// handler the hold stands in for (the platform's, when there is none).
void DropHeldLineEvents(QAccessibleEvent* event) {
  if (held.edit && event->object() == held.edit) return;
  QAccessible::installUpdateHandler(held.passOn);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&DropHeldLineEvents);
}

}  // namespace

void HoldTextChanges(QLineEdit* edit) {
  if (held.edit) return;
  held.edit = edit;
  held.text = edit->text();
  held.passOn = QAccessible::installUpdateHandler(&DropHeldLineEvents);
}

void ReleaseTextChanges(QLineEdit* edit) {
  if (held.edit != edit) return;
  QAccessible::installUpdateHandler(held.passOn);
  held.edit = nullptr;
  if (edit->text() == held.text) return;
  QAccessibleTextUpdateEvent change(edit, 0, held.text, edit->text());
  change.setCursorPosition(edit->cursorPosition());
  QAccessible::updateAccessibility(&change);
}

namespace {

// A screen reader may read a notice a good while after it showed (its queue
// of events runs late while a chat is busy): each notice is an object of its
// own, kept so long, so that it still reads as what it said.
constexpr int kNoticeKeptMs = 30000;
constexpr const char* kKeeperName = "NoticeKeeper";

// Hides the notices of its frame as the frame hides, so that showing the
// frame again (the next chat, the idle layout) does not say them again.
class NoticeKeeper : public QObject {
 public:
  explicit NoticeKeeper(QWidget* frame) : QObject(frame) {
    setObjectName(QLatin1String(kKeeperName));
    frame->installEventFilter(this);
  }

  static void HideNotices(QWidget* frame) {
    for (QLabel* notice :
         frame->findChildren<QLabel*>(QLatin1String(kNoticeName), Qt::FindDirectChildrenOnly))
      notice->hide();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched == parent()) HideNotices(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void ShowNotice(QWidget* parent, const QString& text) {
  if (!parent->findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly))
    new NoticeKeeper(parent);
  NoticeKeeper::HideNotices(parent);
  // Named before it has a parent, so that its role is the notice's from the first.
  auto* notice = new QLabel();
  notice->setObjectName(QLatin1String(kNoticeName));
  notice->setTextFormat(Qt::PlainText);
  notice->setText(text);
  notice->setParent(parent);
  notice->setGeometry(0, 0, 0, 0);
  notice->show();
  QTimer::singleShot(kNoticeKeptMs, notice, &QObject::deleteLater);
}

}  // namespace parlivo
