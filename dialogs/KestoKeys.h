// The keywords editor: the edited copy of a keyword or start-stop list and its files.
#pragma once

#include "dialogs/keys/KeysEditorData.h"
#include "dialogs/keys/KeysEditorDialog.h"
