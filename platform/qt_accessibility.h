// What assistive tools (screen readers, through AT-SPI) learn of the windows:
// every control that can be shown has a role and a name, its hint is its
// description, the answer is readable as text and announced when it changes,
// the focus slider reads as its caption, and the progress dots stay quiet.
#pragma once

class QLabel;
class QString;
class QWidget;

namespace parlivo {

// Gives the controls their roles for assistive tools. Called before any
// window is made: a control's role is fixed when it is first asked for.
void InstallAccessibleInterfaces();

// Names the controls of `window` for assistive tools, found by their object
// names; controls with a caption keep it as their name.
void DescribeForAssistiveTools(QWidget* window);

// Tells assistive tools of a new answer in `label`, once for each new text
// that it shows; called whenever the label may have changed.
void AnnounceAnswer(QLabel* label);

// Shows `text` as a notification in `parent` (a label of no size), which
// screen readers speak as it shows; each call shows it anew.
void ShowNotice(QWidget* parent, const QString& text);

}  // namespace parlivo
