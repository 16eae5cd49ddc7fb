// DuckDB: SUMMARIZE over read_csv. Usage: node duckdb.mjs FILE THREADS. Prints the seconds of the query.
import { DuckDBInstance } from '@duckdb/node-api';
const [archivo, hilos] = process.argv.slice(2);
const instancia = await DuckDBInstance.create(':memory:', { threads: String(hilos) });
const con = await instancia.connect();
const inicio = process.hrtime.bigint();
const r = await con.runAndReadAll(`SUMMARIZE SELECT * FROM read_csv('${archivo.replaceAll("'", "''")}')`);
const s = Number(process.hrtime.bigint() - inicio) / 1e9;
if (r.getRows().length === 0) throw new Error('sin filas');
console.log(`SEGUNDOS ${s}`);
