#include "platform/qt_answer_menu.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "platform/qt_accessibility.h"
#include "platform/qt_names.h"
#include "platform/qt_settings.h"
#include "shell/answer_menu.h"

namespace parlivo {
namespace {

// Long enough to read a path, short enough not to stand over the next answer.
constexpr int kOriginShownMs = 20000;

// An item of the window with a shortcut of its own, which takes no Alt+letter
// of the window and no key the message line uses.
QAction* WindowItem(QWidget* window, const QString& text, const QKeySequence& key, QObject* owner) {
  auto* item = new QAction(text, owner);
  item->setShortcut(key);
  item->setShortcutContext(Qt::WindowShortcut);
  window->addAction(item);
  return item;
}

}  // namespace

QtAnswerMenu::QtAnswerMenu(ChatState& state, QWidget* window, QLabel* answer, QFrame* answerBox,
                           QLineEdit* message, std::function<void()> showChatSoFar)
    : QObject(window), state_(state), window_(window), answerBox_(answerBox), message_(message) {
  where_ =
      WindowItem(window, QStringLiteral("Where is this from?"), QKeySequence(Qt::CTRL | Qt::Key_I), this);
  open_ = new QAction(QStringLiteral("Open the file"), this);
  showInFolder_ = new QAction(QStringLiteral("Show in folder"), this);
  copy_ = new QAction(QStringLiteral("Copy the answer"), this);
  chatSoFar_ =
      WindowItem(window, QStringLiteral("Show the chat so far"), QKeySequence(Qt::CTRL | Qt::Key_H), this);
  today_ = new QAction(QStringLiteral("Read today's text (UTF-8, Markdown)"), this);
  today_->setCheckable(true);
  today_->setChecked(state.TodayTextWanted);

  connect(where_, &QAction::triggered, this, [this] { ShowWhereFrom(); });
  const TellUser tell = [this](const std::string& text) { Tell(NameText(text)); };
  connect(open_, &QAction::triggered, this, [this, tell] { OpenAnswerFile(state_, tell); });
  connect(showInFolder_, &QAction::triggered, this, [this, tell] { ShowAnswerInFolder(state_, tell); });
  connect(copy_, &QAction::triggered, this, [this] { CopyAnswer(state_); });
  connect(chatSoFar_, &QAction::triggered, this, [show = std::move(showChatSoFar)] { show(); });
  // Remembered for the user at once; a running chat reads by it from its next
  // round. A setting that could not be saved is said, or the user would find
  // it gone next time.
  connect(today_, &QAction::toggled, this, [this](bool on) {
    state_.TodayTextWanted = on;
    if (const QString why = WriteTodayTextSetting(on); !why.isEmpty()) {
      Tell(QStringLiteral("The setting could not be saved in %1:\n%2. It holds until Parlivo is closed.")
               .arg(SettingsFilePath(), why));
    }
  });

  for (QWidget* area : {static_cast<QWidget*>(answer), static_cast<QWidget*>(answerBox)}) {
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(area, &QWidget::customContextMenuRequested, this, [this, area](const QPoint& at) {
      auto* menu = new QMenu(area);
      AddAnswerItems(menu);
      menu->addSeparator();
      AddWindowItems(menu);
      PopUp(menu, area, at);
    });
  }
  message->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(message, &QWidget::customContextMenuRequested, this, [this, message](const QPoint& at) {
    QMenu* menu = message->createStandardContextMenu();
    menu->addSeparator();
    AddAnswerItems(menu);
    menu->addSeparator();
    AddWindowItems(menu);
    PopUp(menu, message, at);
  });
  // What no control of the window answers with a menu of its own reaches the window.
  window->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(window, &QWidget::customContextMenuRequested, this, [this, window](const QPoint& at) {
    auto* menu = new QMenu(window);
    AddWindowItems(menu);
    PopUp(menu, window, at);
  });
  message->installEventFilter(this);
  window->installEventFilter(this);

  // A small window without a frame of its own, which takes no focus.
  origin_ = new QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint);
  origin_->setObjectName(QStringLiteral("AnswerOrigin"));
  origin_->setTextFormat(Qt::PlainText);
  origin_->setFrameStyle(QFrame::Box | QFrame::Plain);
  origin_->setMargin(4);
  origin_->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: black; }"));
  originTimer_ = new QTimer(this);
  originTimer_->setSingleShot(true);
  connect(originTimer_, &QTimer::timeout, origin_, &QWidget::hide);
  AnswerChanged();
}

// The message line hears Shift+F10 first; any other control's key press
// that it leaves reaches the window, whose menu then opens by the focus.
bool QtAnswerMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
    return QObject::eventFilter(watched, event);
  if (watched == message_) {
    emit message_->customContextMenuRequested(QPoint(message_->width() / 4, message_->height()));
    return true;
  }
  if (watched == window_) {
    QWidget* focus = window_->focusWidget();
    const QPoint at =
        focus ? focus->mapTo(window_, QPoint(focus->width() / 4, focus->height())) : QPoint(8, 8);
    emit window_->customContextMenuRequested(at);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void QtAnswerMenu::AddAnswerItems(QMenu* menu) {
  AnswerChanged();
  menu->addAction(where_);
  menu->addAction(open_);
  menu->addAction(showInFolder_);
  menu->addAction(copy_);
}

void QtAnswerMenu::AddWindowItems(QMenu* menu) {
  menu->addAction(chatSoFar_);
  menu->addSeparator();
  today_->setChecked(state_.TodayTextWanted);
  menu->addAction(today_);
}

void QtAnswerMenu::PopUp(QMenu* menu, QWidget* over, const QPoint& at) {
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(over->mapToGlobal(at));
}

void QtAnswerMenu::AnswerChanged() {
  const AnswerOrigin* origin = AnswerSpokenOf(state_);
  for (QAction* item : {where_, open_, showInFolder_, copy_}) item->setEnabled(origin != nullptr);
  const bool hasPath = origin && !origin->hostPath.empty() && state_.host.desktop;
  open_->setEnabled(hasPath);
  showInFolder_->setEnabled(hasPath);
  if (aboutTheAnswer_ && origin_->isVisible() && (!origin || origin->caption != originCaption_))
    origin_->hide();
}

void QtAnswerMenu::ShowWhereFrom() {
  const std::string where = WhereIsThisFrom(state_);
  if (where.empty()) return;
  originCaption_ = AnswerSpokenOf(state_)->caption;
  // The paths are shown as names of the drive are: UTF-8 where they are.
  ShowBeside(NameText(where), /*aboutTheAnswer=*/true);
}

void QtAnswerMenu::Tell(const QString& text) { ShowBeside(text, /*aboutTheAnswer=*/false); }

void QtAnswerMenu::ShowBeside(const QString& text, bool aboutTheAnswer) {
  aboutTheAnswer_ = aboutTheAnswer;
  origin_->hide();  // shown anew, so that assistive tools announce it again
  origin_->setText(text);
  origin_->adjustSize();
  // Beside the answer: just above its frame, at its left edge.
  const QPoint corner = answerBox_->mapToGlobal(QPoint(0, 0));
  origin_->move(corner.x(), corner.y() - origin_->height() - 2);
  origin_->show();
  // A window of its own is told to assistive tools as a window, which they
  // do not speak: a notice inside it is.
  ShowNotice(origin_, origin_->text());
  originTimer_->start(kOriginShownMs);
}

}  // namespace parlivo
