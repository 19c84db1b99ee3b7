#pragma once
// The forms the client creates at start-up, the main window first, each into
// its global pointer, and destroys at the end in the reverse order. All stay
// hidden when created; the main window shows itself once the message loop
// runs.

namespace ClientForms {

void CreateForms();
void DestroyForms();

} // namespace ClientForms
