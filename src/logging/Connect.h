#pragma once
// The logging core: connection base, logger, stream logger and file logger.
#include "Connection.h"
#include "FileLogger.h"
#include "LogFormatFlags.h"
#include "Logger.h"
#include "StreamLogger.h"
