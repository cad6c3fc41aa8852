#pragma once
// Enters the analog library's classes into the component table and onto their palette page.
void RegisterAnalogBauteile();
