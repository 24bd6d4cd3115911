#include "search/pictures.h"

namespace parlivo {

void ShowPicture(ChatState& state, const Text255& path) {
  MainForm& form = state.Form1;
  if (!form.Label3.Visible()) return;     // no answer on display
  if (!form.CheckBox4.Checked()) return;  // the user wants no pictures
  if (state.host.random->Draw(10) == 0) return;
  if (form.Image1.Visible()) return;  // one picture at a time; this offer is dropped
  if (path.view() == state.LastPicture.view()) return;

  // Set before the load, so a file that cannot be shown is not tried again at once.
  state.LastPicture = path;
  // A file that cannot be read or is no bitmap shows nothing; the search goes on.
  if (!state.host.pictures->LoadPicture(path.view())) return;
  form.Image1.SetVisible(true);
  // Off and on again, so the 3000 ms run from now.
  form.imagetimer.SetEnabled(false);
  form.imagetimer.SetEnabled(true);
}

}  // namespace parlivo
