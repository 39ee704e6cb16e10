// Placeholder until the picker lands.
#include "browser/directory_picker.h"
bool PickFile(BrowserState&, ShortString& fileName) {
  fileName = ShortString();
  return false;
}
