// SPDX-License-Identifier: BSD-3-Clause
#include "DicomDictionary.h"

#include "ToolkitErrors.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/oflog/helpers/property.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/filter.h>

namespace engine {

bool IsDicomDictionaryLoaded()
{
    return dcmDataDict.isDictionaryLoaded();
}

void ConfigureDicomLogging(ToolkitMessages shown)
{
    OFLog::configure(shown == ToolkitMessages::ErrorsAndWarnings ? OFLogger::WARN_LOG_LEVEL
                                                                 : OFLogger::ERROR_LOG_LEVEL);
    namespace log4cplus = dcmtk::log4cplus;
    log4cplus::SharedAppenderPtrList appenders = log4cplus::Logger::getRoot().getAllAppenders();
    // Errors are still logged, for the run to note per image.
    if (shown == ToolkitMessages::None)
        for (auto& appender : appenders)
            appender->setThreshold(log4cplus::OFF_LOG_LEVEL);
    NoteToolkitErrorsInScopes();

    // Headers are parsed only as far as a name needs, on purpose: the
    // toolkit's note that it stopped early (a warning in some versions)
    // would otherwise come once per image.
    log4cplus::helpers::Properties settings;
    settings.setProperty(DCMTK_LOG4CPLUS_TEXT("StringToMatch"), DCMTK_LOG4CPLUS_TEXT("skipping rest of dataset"));
    settings.setProperty(DCMTK_LOG4CPLUS_TEXT("AcceptOnMatch"), DCMTK_LOG4CPLUS_TEXT("false"));
    // The toolkit's filters are reference-counted objects made with new.
    const log4cplus::spi::FilterPtr skipNote(new log4cplus::spi::StringMatchFilter(settings));
    for (auto& appender : appenders)
        appender->setFilter(skipNote);
}

} // namespace engine
