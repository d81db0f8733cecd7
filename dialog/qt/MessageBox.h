// SPDX-License-Identifier: BSD-3-Clause
#pragma once

#include <QWidget>

#include <memory>
#include <string>

class QMessageBox;

// The box AfxMessageBox shows, made but not yet shown: its one button, OK,
// takes Enter (also while "Show Details..." has the focus), and unfolded
// details show whole, each line wrapped at a fixed width.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, unsigned type, QWidget* owner,
                                            const std::string& details);
