// The build's source revision, fixed when the plug-in is built: the first seven lower-case
// hexadecimal digits of the checked-out commit, "0000000" outside a git checkout. The text is
// generated into the build tree (RivetBuildId.cmake), rewritten only when the revision changes.
#pragma once

extern const char rivetBuildIdText[8];
