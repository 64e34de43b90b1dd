// Module EMailHilit: the e-mail highlighter.
#pragma once

#include "highlighters/email/EmailHighlighter.h"
