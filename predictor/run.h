#pragma once

namespace predictor {

// Menu choice 2: one prediction run for one stock, from the ticker question
// to the chart and the listing question; returns to the menu.
void runPrediction();

// Asks for the ticker and opens the stock file (input) and the result file
// (output, emptied). Stops the program when a file cannot be opened.
void openRunFiles();

}  // namespace predictor
