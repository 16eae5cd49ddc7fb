// Polars: read_csv, describe and n_unique. Threads from POLARS_MAX_THREADS.
// Usage: node polars.mjs FILE. Prints the seconds of the work.
import { createRequire } from 'node:module';
const require = createRequire(process.env.ZAVEL_NPM + '/');
const pl = require('nodejs-polars');
const archivo = process.argv[2];
const inicio = process.hrtime.bigint();
// The same missing tokens as the shell; without them a numeric column with "NA" fails.
const df = pl.readCSV(archivo, { nullValues: ["NA", "NaN", "N/A", "null"] });
const d = df.describe();
const u = df.select(pl.all().nUnique());
const s = Number(process.hrtime.bigint() - inicio) / 1e9;
if (d.height === 0 || u.height !== 1) throw new Error('sin resultado');
console.log(`SEGUNDOS ${s}`);
