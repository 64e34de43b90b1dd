// The printer component: TKestoMemoPrinter and its pagination.
#pragma once

#include "print/KestoMemoPrinter.h"
#include "print/PrintPages.h"
