// The lines editor: a copy of a control's text edited beside it.
#pragma once

#include "dialogs/lines/KestoLinesEditor.h"
