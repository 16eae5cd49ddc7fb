# data.table: fread. Usage: Rscript datatable.R FILE THREADS. Prints the seconds of the read.
suppressMessages(library(data.table))
args <- commandArgs(trailingOnly = TRUE)
inicio <- proc.time()[["elapsed"]]
dt <- fread(args[1], nThread = as.integer(args[2]), showProgress = FALSE)
s <- proc.time()[["elapsed"]] - inicio
stopifnot(nrow(dt) > 0)
cat(sprintf("SEGUNDOS %f\n", s))
