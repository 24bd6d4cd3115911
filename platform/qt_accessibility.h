// What assistive tools (screen readers, through AT-SPI) learn of the windows:
// every control that can be shown has a role and a name, its hint is its
// description, the answer is readable as text and announced as a notice, the
// focus slider reads as its caption and announces it, the echo of a sent
// message is no typing, and the progress dots stay quiet.
#pragma once

class QLabel;
class QLineEdit;
class QString;
class QWidget;

namespace parlivo {

// Gives the controls their roles for assistive tools. Called before any
// window is made: a control's role is fixed when it is first asked for.
void InstallAccessibleInterfaces();

// Names the controls of `window` for assistive tools, found by their object
// names; controls with a caption keep it as their name.
void DescribeForAssistiveTools(QWidget* window);

// Tells assistive tools of the new text of `label` (its text and its name),
// once for each new text that it shows; called whenever the label may have
// changed. What screen readers speak of it is a notice (below).
void TellNewText(QLabel* label);

// Assistive tools hear nothing of the changes to `edit` between these two;
// at the end they are told of one change, from the text it held to the text
// it holds, where the two differ (the echo of a sent message is no typing).
void HoldTextChanges(QLineEdit* edit);
void ReleaseTextChanges(QLineEdit* edit);

// Shows `text` as a notification in `parent` (a label of no size), which
// screen readers speak as it shows; each call shows a new one in place of
// the last, and none shows again when `parent` shows again.
void ShowNotice(QWidget* parent, const QString& text);

}  // namespace parlivo
