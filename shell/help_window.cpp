/*
 * Builds the dialog that shows the user manual: a constant string is loaded once into a read-only
 * text box, with one button above it to leave by. The main window runs the same dialog object with
 * exec() at each press of its help button; accept() then hides the dialog and lets exec() return,
 * so the object must outlive every opening.
 */
#include "shell/help_window.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/qt_accelerators.h"
#include "platform/qt_fonts.h"

namespace parlivo {

// Adjacent literals join into one string, so each row needs its closing \n or it runs into the
// next. The header's extern declaration gives this const external linkage; without it the name
// would be local to this file.
const char* const kHelpText =
    "     Parlivo for Windows 3.1   Chat with your hard drive.\n"
    "\n"
    "     Parlivo lets you have a real-time, interactive chat with\n"
    "     your computer's hard drive.\n"
    "\n"
    "     It has very little built-in text of its own, so the chat is\n"
    "     sometimes strangely quiet and at other times quite chatty.\n"
    "     The idea comes from the \"Turing Test\". Intelligence is not\n"
    "     attained, but the experiment is fun to try.\n"
    "\n"
    "     The rules:\n"
    "\n"
    "     Parlivo opens, reads or displays a large number of your\n"
    "     files. If you are not comfortable with that, do not use it.\n"
    "     Close all other running applications before each use.\n"
    "\n"
    "     Installation:\n"
    "\n"
    "     You need a hard drive with a fairly large number of files\n"
    "     with TXT and DOC extensions. Copy the program's files into\n"
    "     an empty directory. Then make a program item (Windows 3.1)\n"
    "     or a shortcut (Windows 95) for the program file parlivo.exe\n"
    "     in that directory.\n"
    "\n"
    "     Use:\n"
    "\n"
    "     Close all other applications and run the program. Select a\n"
    "     hard drive and click on Chat. Send every message with the\n"
    "     Enter key or with Transmit. You may type regular sentences\n"
    "     at any time. End Chat ends the chat.\n"
    "\n"
    "     The Controls are Explained Here!\n"
    "\n"
    "     Chat:             Enter the chat.\n"
    "\n"
    "     Monologue:        Like the chat, but you start with a\n"
    "                       single sentence and then the computer\n"
    "                       takes over.\n"
    "\n"
    "     Drive:            The drive to chat with. Do not use a\n"
    "                       floppy drive, A or B.\n"
    "\n"
    "     Contact Certain Sections Only:  Restricts the chat to the\n"
    "                       selected sections of the drive. You may\n"
    "                       select more than one. All sections are\n"
    "                       searched when the box is off.\n"
    "\n"
    "     On the subject:   The slider sets how coherent your chat\n"
    "                       partner is. Best left at \"on the subject.\"\n"
    "\n"
    "     Show keywords:    The word found in your sentence is shown\n"
    "                       apart from the answer.\n"
    "\n"
    "     Use memorized words:  Builds and uses an internal index so\n"
    "                       that the computer answers more quickly in\n"
    "                       later sessions. It must be on to build or\n"
    "                       use the index; you may turn it off in any\n"
    "                       session.\n"
    "\n"
    "     Jettison memorized words:  Resets the memorized words at\n"
    "                       any time, without touching any other file.\n"
    "\n"
    "     Print Last Chat:  After a chat and before the next one,\n"
    "                       prints that chat.\n"
    "\n"
    "     Show pictures:    Some .BMP pictures of your computer may be\n"
    "                       shown during the chat, not always.\n"
    "\n"
    "                                \n"
    "\n";

Thelpform::Thelpform() {
  setObjectName(QStringLiteral("helpform"));
  setWindowTitle(QStringLiteral("Parlivo Help"));
  // CustomizeWindowHint drops the default title bar buttons and only the title is asked for, so
  // Button1 is the visible way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(640, 461);
  // An explicit position keeps QDialog from centring itself when shown.
  move(-4, -4);
  setModal(true);
  setFont(ProgramFont("System", 13, false));

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(31, 63, 578, 386);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The text brings its own line breaks and indents with spaces; wrapping would throw the ends of
  // long rows back to the left edge.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Latin-1 turns each byte into one character, so a UTF-8 letter added to kHelpText would show as
  // two or more.
  Memo1->setPlainText(QString::fromLatin1(kHelpText));

  Button1 = new QPushButton(QStringLiteral("E&xit"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  // No layout manages the fixed window, so places must be kept apart by hand: the button ends at
  // 19 + 33 = 52, above the text box's top at 63.
  Button1->setGeometry(471, 19, 89, 33);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  setTabOrder(Memo1, Button1);
  new QtAccelerators(this, {Button1});
}

}  // namespace parlivo
