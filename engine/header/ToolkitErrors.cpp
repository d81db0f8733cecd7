// SPDX-License-Identifier: BSD-3-Clause
#include "ToolkitErrors.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/logger.h>
#include <dcmtk/oflog/spi/logevent.h>

namespace engine {

namespace {

namespace log4cplus = dcmtk::log4cplus;

// Routes errors logged through the toolkit's root logger to the innermost scope of the logging
// thread. Each scope saves the thread's current pointer when it begins and puts it back when it
// ends, so scopes must end in reverse order, on the thread that began them.
thread_local ToolkitErrorScope* t_current = nullptr;

const log4cplus::tstring kAppenderName = DCMTK_LOG4CPLUS_TEXT("vantrel-image-errors");

// Hands each error the toolkit logs to the scope of the thread that logged it.
class ScopeAppender : public log4cplus::Appender
{
public:
    ScopeAppender()
    {
        setName(kAppenderName);
        setThreshold(log4cplus::ERROR_LOG_LEVEL);
    }
    // The base class needs this call from the derived destructor, while close() can still be
    // dispatched.
    ~ScopeAppender() override { destructorImpl(); }
    ScopeAppender(const ScopeAppender&) = delete;
    ScopeAppender& operator=(const ScopeAppender&) = delete;
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        ToolkitErrorScope::Note(event.getMessage().c_str());
    }
};

} // namespace

ToolkitErrorScope::ToolkitErrorScope() : m_outer(t_current)
{
    t_current = this;
}

ToolkitErrorScope::~ToolkitErrorScope()
{
    t_current = m_outer;
}

void ToolkitErrorScope::Note(const std::string& message)
{
    // Empty means no error yet, so an empty message is stored as text; later errors are dropped.
    if (t_current && t_current->m_firstError.empty())
        t_current->m_firstError = message.empty() ? std::string("unknown error") : message;
}

void NoteToolkitErrorsInScopes()
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    // Looked up by name, so a repeated call adds no second appender.
    if (!root.getAppender(kAppenderName))
        // The toolkit's appenders are reference-counted objects made with new.
        root.addAppender(log4cplus::SharedAppenderPtr(new ScopeAppender));
}

} // namespace engine
