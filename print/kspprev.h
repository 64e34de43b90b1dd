// The print preview window.
#pragma once

#include "print/PrintPreview.h"
