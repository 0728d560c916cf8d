// What the browser platform's GL, GLU and GLUT entry points share: the one GL context of the
// page's canvas, and how a failure reaches the page.
#pragma once

#include <string>

#include "immediate_mode.h"

namespace web {

ImmediateMode& Gl();

// console.error, and Module.effetsError for the page and its tests.
void ReportError(const std::string& message);

}  // namespace web
