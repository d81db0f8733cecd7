// SPDX-License-Identifier: BSD-3-Clause
#include "VerifyCommand.h"

#include "ExitStatus.h"

#include "engine/RenameService.h"
#include "platform/ConsoleText.h"

namespace {

// Turns the engine's verification report into lines on err and an exit status. RunVerify has the
// whole check done first and stops with kExitUsage when the report carries an error, before any
// file is named. Otherwise it writes the missing, the changed and the unlisted files, in that
// order, and closes with the counts. WhyChanged words the reason put in parentheses after a
// changed file.
std::string WhyChanged(const engine::ChangedFile& file)
{
    switch (file.change) {
    case engine::FileChange::Size:
        return "size " + std::to_string(file.size) + ", listed " + std::to_string(file.listedSize);
    case engine::FileChange::Content: return "its content is not the listed one";
    case engine::FileChange::NotAFile: return "it is no longer a regular file";
    case engine::FileChange::Unreadable: return "it cannot be read: " + file.reason;
    }
    // Reached when change holds none of the values above, so that the function still returns a
    // text.
    return "its content is not the listed one";
}

} // namespace

int RunVerify(const std::string& manifestPath, const char* program, std::FILE* err)
{
    const std::string prefix = std::string(program) + ": ";
    const engine::VerifyReport report = engine::RenameService::Verify(manifestPath);
    if (!report.error.empty()) {
        platform::WriteText(err, prefix + report.error + "\n");
        return kExitUsage;
    }
    const auto say = [&](const char* what, const std::string& path, const std::string& why) {
        // With program "p", path "a.jpg" and sizes 10 and 12 the line reads "p: changed: a.jpg
        // (size 10, listed 12)"; an empty why leaves the parentheses out.
        platform::WriteText(err, prefix + what + path + (why.empty() ? std::string() : " (" + why + ")") + "\n");
    };
    for (const std::string& path : report.missing)
        say("missing: ", path, std::string());
    for (const engine::ChangedFile& file : report.changed)
        say("changed: ", file.path, WhyChanged(file));
    // Another run's files, or the user's, may share the destination.
    for (const std::string& path : report.notListed)
        say("note: not listed in the manifest: ", path, std::string());
    platform::WriteText(err, prefix + std::to_string(report.verified) + " verified, " +
                                 std::to_string(report.missing.size()) + " missing, " +
                                 std::to_string(report.changed.size()) + " changed, " +
                                 std::to_string(report.notListed.size()) + " not listed.\n");
    return report.Passes() ? kExitOk : kExitFilesChanged;
}
