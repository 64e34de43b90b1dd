// The run-time library: fixed-width types and the UTF-16 string, sets, exceptions and
// conversions, components and their streaming (published properties, readers and
// writers), string lists, streams, encodings, threads, ini files, safe file saving and the
// update guard. It needs no windowing system.
#pragma once

#include "platform/rtl/Component.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/UpdateGuard.h"
