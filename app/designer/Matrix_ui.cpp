/*
 * Builds a report list whose optional first column holds 1-based row numbers and whose other
 * columns hold the data texts. Every read or write of a data column goes through DataColumn, which
 * shifts the index by one when numbers are shown. Rows are numbered when appended, and removing a
 * row renumbers the rows after it so the numbers stay consecutive.
 */
#include "Matrix_ui.h"

namespace glx::designer {

namespace {

constexpr int ROW_NUMBER_WIDTH = 30;
constexpr const char* ROW_NUMBER_TITLE = "#";

wxListColumnFormat FormatOf(const std::string& align) {
    if (align == "right") return wxLIST_FORMAT_RIGHT;
    if (align == "center") return wxLIST_FORMAT_CENTRE;
    return wxLIST_FORMAT_LEFT;
}

}  // namespace

Matrix::Matrix(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style, std::vector<MatrixColumn> columns,
               bool rowNumbers, RowCallback selected, RowCallback activated)
    : wxListCtrl(parent, wxID_ANY, pos, size, style | wxLC_REPORT),
      m_columns(std::move(columns)),
      m_rowNumbers(rowNumbers),
      m_selected(std::move(selected)),
      m_activated(std::move(activated)) {
    BuildHeader();
    // Both handlers store the row before calling back, so a callback that reads GetFocusRowNo
    // already sees the new row; Skip passes the event on to other handlers.
    Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        m_focusRow = static_cast<int>(e.GetIndex());
        if (m_selected) m_selected(m_focusRow);
        e.Skip();
    });
    Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
        m_focusRow = static_cast<int>(e.GetIndex());
        if (m_activated) m_activated(m_focusRow);
        e.Skip();
    });
}

void Matrix::BuildHeader() {
    DeleteAllColumns();
    // The number column must come first, since DataColumn counts the data columns from index 1
    // when numbers are shown.
    if (m_rowNumbers) AppendColumn(ROW_NUMBER_TITLE, wxLIST_FORMAT_CENTRE, ROW_NUMBER_WIDTH);
    for (const MatrixColumn& c : m_columns) AppendColumn(wxString::FromUTF8(c.title), FormatOf(c.align), c.width);
}

void Matrix::Clear() {
    DeleteAllItems();
}

void Matrix::AppendRow(const std::vector<std::string>& values) {
    const long row = GetItemCount();
    // The item text is the number cell; the row at index 3 gets "4".
    InsertItem(row, m_rowNumbers ? wxString::Format("%ld", row + 1) : wxString());
    SetRow(static_cast<int>(row), values);
}

void Matrix::SetRow(int row, const std::vector<std::string>& values) {
    if (row < 0 || row >= GetItemCount()) return;
    // Extra values are dropped, and cells without a value keep their old text.
    const size_t n = std::min(values.size(), m_columns.size());
    for (size_t c = 0; c < n; ++c) SetItem(row, DataColumn(static_cast<int>(c)), wxString::FromUTF8(values[c]));
}

void Matrix::RemoveRow(int row) {
    if (row < 0 || row >= GetItemCount()) return;
    DeleteItem(row);
    // Only rows from the removed index on have moved; removing index 2 of five relabels the new
    // indices 2 and 3 as "3" and "4".
    Renumber(row);
}

void Matrix::Renumber(int from) {
    if (!m_rowNumbers) return;
    for (long r = from; r < GetItemCount(); ++r) SetItem(r, 0, wxString::Format("%ld", r + 1));
}

std::optional<std::vector<std::string>> Matrix::GetRow(int row) const {
    if (row < 0 || row >= GetItemCount()) return std::nullopt;
    std::vector<std::string> out;
    for (size_t c = 0; c < m_columns.size(); ++c)
        out.push_back(GetItemText(row, DataColumn(static_cast<int>(c))).utf8_string());
    return out;
}

std::optional<std::string> Matrix::GetCell(int row, int column) const {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= static_cast<int>(m_columns.size()))
        return std::nullopt;
    return GetItemText(row, DataColumn(column)).utf8_string();
}

}  // namespace glx::designer
