// The marker by which the temporary disable module lets the next boot pass
// without the password question; the first security controller deletes it.
#pragma once

inline const char* const nulvar_marker = "C:\\TRELMO4\\NULVAR.ID";
