#pragma once
// Lays one report of a project out on pages and paints them: placed blocks on the
// first page, then the flow of text blocks, rules and tables from the flow top down,
// continued on further pages as needed. Field values go in as plain text.
#include "uReportProject.h"

#include <QPageLayout>
#include <functional>

class QPrinter;

// The paper of a report (size, orientation, no printer margins: the report keeps its own).
QPageLayout ReportPageLayout(const TReportDef& report);

// Paints the report on the printer (already set to the report's page layout).
// onPage runs before each page is painted, with its number from 1. Returns the number
// of pages, 0 when the painter could not start on the printer.
int PaintReport(const TReportDef& report, const TReportParams& params, QPrinter& printer,
                const std::function<void(int page)>& onPage = {});
