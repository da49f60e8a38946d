#!/usr/bin/env node
// Starts the stand-in service on a loopback port. Its first line of output is machine-readable:
//   QUV_STANDIN_LISTENING http://127.0.0.1:PORT
// then the demo account's e-mail and code, then one line per sign-in code it "mails".
//
//   node server.js [--port N] [--host 127.0.0.1] [--demo-code 246810] [--verbose] [--stdin-lifeline]
//
// With --stdin-lifeline it ends when its standard input closes, so a test that dies does not leave it behind.
import { createStandIn } from './lib/service.js';
import { DEMO_CODE } from './lib/state.js';

function parseArgs(argv) {
  const args = { port: 0, host: '127.0.0.1', demoCode: DEMO_CODE, verbose: false, lifeline: false };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const value = () => {
      i += 1;
      if (i >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[i];
    };
    if (arg === '--port') args.port = Number(value());
    else if (arg === '--host') args.host = value();
    else if (arg === '--demo-code') args.demoCode = value();
    else if (arg === '--verbose') args.verbose = true;
    else if (arg === '--stdin-lifeline') args.lifeline = true;
    else throw new Error(`unknown argument ${arg}`);
  }
  if (!['127.0.0.1', 'localhost', '::1'].includes(args.host)) throw new Error('the stand-in listens on loopback only');
  if (!/^\d{6}$/.test(args.demoCode)) throw new Error('--demo-code takes six digits');
  return args;
}

let args;
try {
  args = parseArgs(process.argv.slice(2));
} catch (error) {
  process.stderr.write(`quv-stand-in: ${error.message}\n`);
  process.exit(2);
}

const standIn = createStandIn({ demoCode: args.demoCode, config: { verbose: args.verbose } });
const url = await standIn.listen(args.port, args.host);
process.stdout.write(`QUV_STANDIN_LISTENING ${url}\n`);
process.stdout.write(`QUV_STANDIN_DEMO email=${standIn.state.demo.email} code=${args.demoCode}\n`);

const stop = () => standIn.close().then(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
if (args.lifeline) {
  process.stdin.on('end', stop);
  process.stdin.on('error', stop);
  process.stdin.resume();
}
