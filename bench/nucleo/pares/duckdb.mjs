// DuckDB over read_csv: SUMMARIZE, or with `distintos` the exact count(distinct) of every column.
// Usage: node duckdb.mjs FILE THREADS [distintos]. Prints the seconds of the query.
import { DuckDBInstance } from '@duckdb/node-api';
const [archivo, hilos, modo] = process.argv.slice(2);
const instancia = await DuckDBInstance.create(':memory:', { threads: String(hilos) });
const con = await instancia.connect();
const fuente = `read_csv('${archivo.replaceAll("'", "''")}')`;
const consulta = modo === 'distintos'
  ? `SELECT count(DISTINCT COLUMNS(*)) FROM ${fuente}`
  : `SUMMARIZE SELECT * FROM ${fuente}`;
const inicio = process.hrtime.bigint();
const r = await con.runAndReadAll(consulta);
const s = Number(process.hrtime.bigint() - inicio) / 1e9;
if (r.getRows().length === 0) throw new Error('sin filas');
console.log(`SEGUNDOS ${s}`);
