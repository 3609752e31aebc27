/*
 * Leaves the temporary folder in the destructor's body, before the folder_ member is destroyed.
 */
#include "tests/support/TestFolders.h"

namespace nimbora::test {

InFreshFolder::InFreshFolder() : previous_(fs::current_path()) { fs::current_path(folder_.path()); }

InFreshFolder::~InFreshFolder() { fs::current_path(previous_); }

} // namespace nimbora::test
