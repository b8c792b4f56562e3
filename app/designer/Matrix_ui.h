// The report list of the editors and transfer windows: a report-style list with optional row
// numbers, whose rows are read and written as texts of the data columns.
//
// The layout engine creates one for every "matrix" element. Selecting or activating a row
// makes it the focus row and calls the owner's callback; other handlers still see the event.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/listctrl.h>

namespace glx::designer {

struct MatrixColumn {
    std::string title;
    int width = 0;
    std::string align;  // "left", "right" or "center"
};

class Matrix : public wxListCtrl {
public:
    using RowCallback = std::function<void(int row)>;

    // The report style is always added to `style`.
    Matrix(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style, std::vector<MatrixColumn> columns,
           bool rowNumbers = true, RowCallback selected = {}, RowCallback activated = {});

    void Clear();
    void AppendRow(const std::vector<std::string>& values);
    // Out of range: nothing.
    void SetRow(int row, const std::vector<std::string>& values);
    void RemoveRow(int row);
    // Texts of the data columns; nullopt out of range.
    std::optional<std::vector<std::string>> GetRow(int row) const;
    std::optional<std::string> GetCell(int row, int column) const;
    // The last selected or activated row, -1 before any.
    int GetFocusRowNo() const { return m_focusRow; }

private:
    void BuildHeader();
    void Renumber(int from);
    long DataColumn(int column) const { return column + (m_rowNumbers ? 1 : 0); }

    std::vector<MatrixColumn> m_columns;
    bool m_rowNumbers;
    RowCallback m_selected;
    RowCallback m_activated;
    int m_focusRow = -1;
};

}  // namespace glx::designer
