/*
 * Empties the keyword index by zeroing its count, once confirmed.
 */
#include "memory/jettison.h"

namespace parlivo {

void Button8Click(ChatState& state) {
  if (state.host.dialogs->ConfirmYesCancel("Remove keyword index?", 100, 310)) {
    state.IndexCount = 0;
  }
}

}  // namespace parlivo
