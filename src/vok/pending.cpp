// Views plug into the preview hub once built: until then a view's kind is
// never chosen (its ...ViewBuilt says so), so no key, menu or view label
// offers it. Both the table and the hex view are built.
#include "vok/app.h"

namespace vok {

bool cliApp::hexViewBuilt() const { return true; }

}  // namespace vok
