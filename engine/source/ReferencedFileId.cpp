// SPDX-License-Identifier: BSD-3-Clause
#include "ReferencedFileId.h"

#include "platform/FileNames.h"
#include "platform/PathJoin.h"

namespace engine {

namespace fileset {

bool SplitReferencedFileId(const std::string& fileId, std::vector<std::string>& components)
{
    components.clear();
    std::size_t start = 0;
    while (start <= fileId.size()) {
        std::size_t end = fileId.find('\\', start);
        if (end == std::string::npos)
            end = fileId.size();
        std::string part = fileId.substr(start, end - start);
        if (!part.empty()) {
            // A "/" would start a new path component and a NUL would end the
            // path early ("..\0x" reads as ".."): either could leave the folder.
            if (part == "." || part == ".." || part.find('/') != std::string::npos ||
                part.find('\0') != std::string::npos)
                return false;
            // Windows reads "..." as the folder itself and "CON" as the console.
            if (!platform::IsPlainPathComponent(part))
                return false;
            components.push_back(std::move(part));
        }
        start = end + 1;
    }
    return !components.empty();
}

std::string ReferencedFileIdToPath(const std::string& fileId)
{
    std::string path = fileId;
    for (char& c : path)
        if (c == '\\')
            c = platform::kPathSeparator;
    return path;
}

} // namespace fileset

} // namespace engine
