// SPDX-License-Identifier: BSD-3-Clause
#include "dialog/FolderPicker.h"

#include "dialog/AnswerQueue.h"
#include "dialog/Toolkit.h"

namespace {

// Keeps the one queue that tests and the folder picker's backend share. FolderPickerSeam queues
// answers and collects requests, while the toolkit functions take those answers and record what
// was asked. Reset empties both sides.
AnswerQueue<std::string, FolderPickerRequest>& Seam()
{
    static AnswerQueue<std::string, FolderPickerRequest> seam;
    return seam;
}

} // namespace

std::optional<std::string> toolkit::TakeFolderPickerAnswer()
{
    return Seam().Take();
}

void toolkit::RecordFolderPicker(FolderPickerRequest request)
{
    Seam().Record(std::move(request));
}

void FolderPickerSeam::SetNextAnswer(const std::string& folder)
{
    Seam().Push(folder);
}

std::vector<FolderPickerRequest> FolderPickerSeam::TakeRequests()
{
    return Seam().TakeRequests();
}

void FolderPickerSeam::Reset()
{
    Seam().Clear();
}
