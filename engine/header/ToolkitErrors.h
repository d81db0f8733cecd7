// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <string>

namespace engine {

// The errors the toolkit reports while this thread reads one image: the
// toolkit's own lines name no file, so the run notes them per image and
// tells which image's header could not be read. Scopes nest; the innermost
// one of the thread gets the errors.
class ToolkitErrorScope
{
public:
    ToolkitErrorScope();
    ~ToolkitErrorScope();
    ToolkitErrorScope(const ToolkitErrorScope&) = delete;
    ToolkitErrorScope& operator=(const ToolkitErrorScope&) = delete;

    // The first error the toolkit reported in this thread since the scope
    // began; empty when none.
    const std::string& FirstError() const { return m_firstError; }

    // Hands `message` to the current scope of this thread, if there is one.
    static void Note(const std::string& message);

private:
    std::string m_firstError;
    ToolkitErrorScope* m_outer;
};

// Makes the toolkit hand its errors to the scopes, besides wherever its
// configuration writes them. Once is enough until the toolkit's logging is
// configured again.
void NoteToolkitErrorsInScopes();

} // namespace engine
