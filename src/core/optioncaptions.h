// The captions of the option boxes, shared by the editor and the session's
// option dialogs.
#pragma once

#include "document/testdocument.h"

#include <QString>

namespace quillet {

// The captions of the option boxes: test option box i (1..2) and report option
// box i (1..31); box i always stands for flag i.
QString TestOptionCaption(int i);
QString ReportOptionBoxCaption(int i);

// Report options 18..21 name files or folders after the client: their boxes
// are enabled only while option 10 (ask for the client's name) is set.
bool FollowsClientName(int reportOption);

} // namespace quillet
